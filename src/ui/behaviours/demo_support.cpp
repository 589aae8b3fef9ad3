#include "ui/behaviours/demo_support.h"

#include "services/events/demo_events.h"
#include "services/services.h"

namespace Corvendale::Ui {

namespace {

int lastReporterId = 0;

}  // namespace

void ReportLatLonPosition::SendAnimatedLocationToTelemetry() const {
  if (!telemetryEd) return;
  telemetryEd->latitude = telemetryEd->longitude = 0;
  telemetryEd->altitudeAgl = Owner().LocalPosition().y;
  telemetryEd->heading = Engine::EulerAngles(Owner().LocalRotation()).y;
}

DemoDronePositionReporter::DemoDronePositionReporter() : positionTransformId(++lastReporterId) {}

void DemoDronePositionReporter::LateUpdate() {
  Services::Send(DroneModelPositionEvent(positionTransformId, true, Owner().Position()));
}

void DemoDronePositionReporter::OnDisabled() {
  Services::Send(DroneModelPositionEvent(positionTransformId, false, Engine::kZero));
}

}  // namespace Corvendale::Ui
