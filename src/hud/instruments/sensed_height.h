#pragma once

#include <functional>
#include <optional>

#include "core/async/clock.h"
#include "core/records/telemetry_values.h"
#include "hud/indicator/drone_feed.h"

namespace Corvendale::Hud {

// The height that the drone's own downward sensor measures, for as long as it may be shown. That is judged only when
// a height, or the kind of vehicle, is reported.
class SensedHeight {
 public:
  // `onJudged` is called after each judgement that changes the height, or whether there is one. The feed's bag must
  // not outlive this object.
  void Listen(const DroneFeed& feed, std::function<void()> onJudged = {});

  // Above 0, or nothing.
  std::optional<float> Metres() const { return metres; }
  // Drops the sensed height, as for a drone that is lost, until the sensor reports again.
  void Forget();

 private:
  void Judge();

  ObservedAltitude observed;
  UtcTime receptionTime;
  DroneAltitudeEvent altitude;
  bool vehicleIsEmulator = false;
  std::optional<float> metres;
  std::function<void()> judged;
};

}  // namespace Corvendale::Hud
