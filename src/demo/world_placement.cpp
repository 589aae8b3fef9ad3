/*
 * Anchors the world by sending the calibration events in sequence: it has the room observed, waits
 * for a floor level, then sets the position and after it the heading.
 */
#include "demo/world_placement.h"

#include "services/events/application_events.h"
#include "services/events/calibration_events.h"
#include "services/services.h"

namespace Corvendale::Demo {

using namespace Engine;

namespace {

constexpr double kScanSeconds = 0.5;
constexpr float kFloorPollSeconds = 0.1F;
constexpr float kFloorLimitSeconds = 3;

void ObserveRoom(bool observing) {
  // Keeps the current visibility option, as the event carries both settings.
  Services::Send(SpatialMeshEvent(Services::CurrentEventValue<SpatialMeshEvent>().VisibilityOption, observing));
}

const FloorLevelEvent& Floor() { return Services::CurrentEventValue<FloorLevelEvent>(); }

// Takes the position by value, because the coroutine outlives the call whose reference it came
// from.
Task<> Place(Vec3 position, float headingDeg) {
  if (Services::CurrentEventValue<ApplicationStateEvent>().State == ApplicationStates::Calibrated) co_return;
  ObserveRoom(true);
  Services::Send(WorldAnchorPositionSetEvent(AnchorState::Setting));
  co_await WaitSeconds(kScanSeconds);
  // Gives up after about 3 seconds on top of the scan time; the floor event's level is then used
  // as it stands.
  for (float waited = 0; !Floor().HasValue && waited < kFloorLimitSeconds; waited += kFloorPollSeconds) {
    co_await WaitSeconds(kFloorPollSeconds);
  }
  Services::Send(WorldAnchorPositionSetEvent(WithY(position, Floor().Level)));
  ObserveRoom(false);
  Services::Send(WorldAnchorOrientationSetEvent(AnchorState::Setting));
  Services::Send(WorldAnchorOrientationSetEvent(headingDeg));
}

}  // namespace

void WorldPlacement::Start(const Vec3& position, float headingDeg) { routine.Start(Place(position, headingDeg)); }

}  // namespace Corvendale::Demo
