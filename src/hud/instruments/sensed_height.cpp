/*
 * Judges the sensed height anew at each report of either height, or when the kind of vehicle
 * changes, and calls back if the outcome differs.
 */
#include "hud/instruments/sensed_height.h"

#include <utility>

#include "ui/common.h"

namespace Corvendale::Hud {

void SensedHeight::Listen(const DroneFeed& feed, std::function<void()> onJudged) {
  // Stored first, since a value replayed while subscribing may already need it.
  judged = std::move(onJudged);
  feed.OnAltitude([this](const DroneAltitudeEvent& event) {
    altitude = event;
    Judge();
  });
  feed.On<ObservedAltitude>([this](const ObservedAltitude& value) {
    observed = value;
    receptionTime = Clock::UtcNow();
    Judge();
  });
  feed.OnIsEmulator([this](bool isEmulator) {
    if (std::exchange(vehicleIsEmulator, isEmulator) != isEmulator) Judge();
  });
}

void SensedHeight::Forget() {
  observed = {};
  Judge();
}

void SensedHeight::Judge() {
  const bool valid = Ui::Common::ObservedAltitudeIsValid(observed, receptionTime, altitude, vehicleIsEmulator);
  // Zero, a negative number and NaN count as no height.
  const std::optional<float> judgement = valid && observed.Value > 0 ? std::optional(observed.Value) : std::nullopt;
  if (std::exchange(metres, judgement) != judgement && judged) judged();
}

}  // namespace Corvendale::Hud
