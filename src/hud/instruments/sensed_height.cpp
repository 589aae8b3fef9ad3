#include "hud/instruments/sensed_height.h"

#include "core/records/entities.h"
#include "ui/common.h"

namespace Corvendale::Hud {

void SensedHeight::Listen(Listeners& listeners, std::function<void()> onJudged) {
  judged = std::move(onJudged);
  listeners.OnEvent<DroneAltitudeEvent>([this](const DroneAltitudeEvent& event) {
    altitude = event;
    Judge();
  });
  listeners.OnTelemetry<ObservedAltitude>([this](const ObservedAltitude& value) {
    observed = value;
    receptionTime = Clock::UtcNow();
    Judge();
  });
  listeners.OnTelemetry<VehicleEntity>([this](const VehicleEntity& vehicle) {
    if (std::exchange(vehicleIsEmulator, vehicle.IsEmulator) != vehicle.IsEmulator) Judge();
  });
}

void SensedHeight::Judge() {
  const bool valid = Ui::Common::ObservedAltitudeIsValid(observed, receptionTime, altitude, vehicleIsEmulator);
  metres = valid && observed.Value > 0 ? std::optional(observed.Value) : std::nullopt;
  if (judged) judged();
}

}  // namespace Corvendale::Hud
