#include "telemetry/providers/alarms_provider.h"

#include "proto/envelope.pb.h"
#include "services/events/alarm_events.h"
#include "services/services.h"

namespace Corvendale::Telemetry {
namespace {

const Logger kLog("AlarmsProvider");

void SendAlarms(const DataEnvelope& envelope) {
  const Wire::VehicleTelemetry& telemetry = envelope.vehicle_telemetry();
  if (telemetry.has_system_status_message()) Services::Send(SystemStatusEvent::FromTelemetry(telemetry));
  if (telemetry.has_adsb_icao_code()) Services::Send(AdsbWarningEvent::FromTelemetry(telemetry));
  if (telemetry.has_diagnostic_code()) Services::Send(DiagnosticsEvent::FromTelemetry(telemetry));
}

}  // namespace

AlarmsProvider::AlarmsProvider(ITelemetrySource& hub) {
  kLog.Info("Start ...");
  envelopes = hub.OnData.Subscribe(SendAlarms);
}

}  // namespace Corvendale::Telemetry
