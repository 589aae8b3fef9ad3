/*
 * Supplies demo drones' data by two separate ways: height and heading are written straight into a
 * telemetry component, while positions go out as events under an id that each reporter takes when
 * constructed.
 */
#include "ui/behaviours/demo_support.h"

#include "services/events/demo_events.h"
#include "services/services.h"

namespace Corvendale::Ui {

int NewPositionTransformId() {
  static int lastId = 0;
  return ++lastId;
}

void ReportLatLonPosition::SendAnimatedLocationToTelemetry() const {
  if (!telemetryEd) return;
  // Each call overwrites whatever coordinates the component held.
  telemetryEd->latitude = telemetryEd->longitude = 0;
  telemetryEd->altitudeAgl = Owner().LocalPosition().y;
  telemetryEd->heading = Engine::EulerAngles(Owner().LocalRotation()).y;
}

DemoDronePositionReporter::DemoDronePositionReporter() : positionTransformId(NewPositionTransformId()) {}

void DemoDronePositionReporter::LateUpdate() {
  Services::Send(DroneModelPositionEvent(positionTransformId, true, Owner().Position()));
}

void DemoDronePositionReporter::OnDisabled() {
  Services::Send(DroneModelPositionEvent(positionTransformId, false, Engine::kZero));
}

}  // namespace Corvendale::Ui
