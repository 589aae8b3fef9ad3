/*
 * Decides whether a measured height may be displayed: by its age for a real vehicle, by comparison
 * with the reported altitude for an emulator.
 */
#pragma once

#include "core/async/clock.h"
#include "core/records/telemetry_values.h"
#include "services/events/drone_events.h"

namespace Corvendale::Ui::Common {

inline constexpr std::chrono::seconds kObservedAltitudeDeprecatedAfter{6};

// Whether the height measured by the drone's own sensor may be shown.
inline bool ObservedAltitudeIsValid(const ObservedAltitude& observedAltitude, UtcTime receptionTime,
                                    const DroneAltitudeEvent& altitude, bool vehicleIsEmulator) {
  constexpr float kEmulatorToleranceMetres = 1;
  if (!observedAltitude.HasValue()) return false;
  // At a reported 10 m, a reading of 8.5 is refused, while 9.2 and 14 pass, since only a shortfall
  // counts.
  if (vehicleIsEmulator)
    return !(altitude.HasValue && altitude.Value - observedAltitude.Value > kEmulatorToleranceMetres);
  return Clock::UtcNow() - receptionTime <= kObservedAltitudeDeprecatedAfter;
}

}  // namespace Corvendale::Ui::Common
