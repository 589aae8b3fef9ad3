/*
 * Turns vehicle telemetry into the two alarm events by copying its fields, so the events can
 * outlive the message. Neither function checks that an alarm is present: the constructor sets
 * HasValue even when the telemetry's fields are at their defaults.
 */
#include "services/events/alarm_events.h"

#include "proto/telemetry.pb.h"

namespace Corvendale {

DiagnosticsEvent DiagnosticsEvent::FromTelemetry(const Wire::VehicleTelemetry& telemetry) {
  return DiagnosticsEvent(telemetry.timestamp(), Uuid{telemetry.vehicle_id_hi(), telemetry.vehicle_id_lo()},
                          static_cast<DiagnosticType>(telemetry.diagnostic_type()),
                          telemetry.diagnostic_component_index(), telemetry.diagnostic_code(),
                          telemetry.diagnostic_reason(), telemetry.diagnostic_solution());
}

AdsbWarningEvent AdsbWarningEvent::FromTelemetry(const Wire::VehicleTelemetry& telemetry) {
  // Arguments go by position, in the order of ORVANE_EVENT; swapping two numbers, such as latitude
  // and longitude, would still compile.
  return AdsbWarningEvent(telemetry.timestamp(), Uuid{telemetry.vehicle_id_hi(), telemetry.vehicle_id_lo()},
                          telemetry.adsb_icao_code(), static_cast<AdsbWarningLevel>(telemetry.adsb_warning_level()),
                          static_cast<AdsbRelativeDirection>(telemetry.adsb_relative_direction()),
                          telemetry.adsb_heading_deg(), telemetry.adsb_distance(), telemetry.adsb_latitude(),
                          telemetry.adsb_longitude());
}

}  // namespace Corvendale
