/*
 * Moves and turns the world root to match the calibration, and lets the user correct its heading.
 * The positioner combines the origin, floor level and heading events, and publishes true north
 * after each turn. The rotator does not touch the root: it sends a changed heading event, which
 * the positioner handles like a first calibration.
 */
#include "ui/calibration/world_root.h"

#include "core/records/telemetry_values.h"
#include "engine/scene/scene.h"
#include "services/events/calibration_events.h"

namespace Corvendale::Ui {

using namespace Engine;

void WorldRootPositioner::Start() {
  listeners.OnEvent<WorldOriginPositionEvent>(
      [this](const WorldOriginPositionEvent& origin) { Owner().SetPosition(WithY(origin.Position, floorLevel)); });
  listeners.OnEvent<WorldOriginHeadingEvent>(
      [this](const WorldOriginHeadingEvent& event) { TurnTo(event.HeadingAngle); });
  listeners.OnEvent<FloorLevelEvent>([this](const FloorLevelEvent& floor) {
    // Kept so that an origin arriving later is also put on this floor; the two events may come in
    // either order.
    floorLevel = floor.Level;
    Owner().SetPosition(WithY(Owner().Position(), floorLevel));
  });
}

void WorldRootPositioner::TurnTo(float noseHeadingDeg) {
  // In flight the drone may have turned since it was placed, so its last yaw taken on the ground
  // is used.
  if (!Services::CurrentTelemetryValue<IsFlying>().Value) {
    originDroneHeading = static_cast<float>(Services::CurrentTelemetryValue<DroneAttitude>().Value.Yaw);
  }
  // A nose at 90 degrees in the scene with a yaw of 30 puts true north at 60.
  const float trueNorth = noseHeadingDeg - originDroneHeading;
  Owner().SetRotation(Euler(0, trueNorth, 0));
  Services::Send(TrueNorthDegEvent(trueNorth));
}

void WorldRotator::Start() {
  Owner().SetActive(false);
  listeners.OnEvent<GenericEnumEvent>([this](const GenericEnumEvent& command) {
    if (command.Target == GenericEnumTarget::AdjustWorldHeading) StartAdjustment();
  });
}

void WorldRotator::StartAdjustment() {
  Services::Send(AdjustingHeadingEvent(true));
  Owner().SetPosition(Head().TransformPoint(kForward));
  Owner().SetActive(true);
}

void WorldRotator::AdjustHeading(float value) {
  const auto& current = Services::CurrentEventValue<WorldOriginHeadingEvent>();
  // The value is a step, not an angle: 5 turns a heading of 90 into 95. Without a heading there is
  // nothing to adjust.
  if (current.HasValue) Services::Send(WorldOriginHeadingEvent(current.HeadingAngle + value));
}

void WorldRotator::EndAdjustment() {
  Services::Send(AdjustingHeadingEvent(false));
  Owner().SetActive(false);
}

}  // namespace Corvendale::Ui
