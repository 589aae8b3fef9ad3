/*
 * Sends a drone's own envelope and then its telemetry envelope, updated with the clock's time and
 * the given place, straight into the telemetry service's OnData.
 */
#include "tests/app/support/reporting_drone.h"

#include "core/async/clock.h"
#include "services/services.h"
#include "telemetry/telemetry_service.h"

namespace Corvendale::Testing {

ReportingDrone::ReportingDrone() : vehicle(builder.Vehicle()), report(builder.FullTelemetry()) {}

void ReportingDrone::ReportFrom(const Location& place, std::size_t frame) {
  // Frames 0, 7, 14 and so on report, about ten times a second at 72 frames.
  if (frame % 7 != 0) return;
  Wire::VehicleTelemetry& telemetry = Telemetry();
  telemetry.set_timestamp(Clock::UnixMilliseconds());
  telemetry.set_latitude(place.Latitude);
  telemetry.set_longitude(place.Longitude);
  auto& service = Services::Get<Telemetry::TelemetryService>();
  service.OnData.Send(vehicle);
  service.OnData.Send(report);
}

}  // namespace Corvendale::Testing
