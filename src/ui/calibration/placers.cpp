/*
 * Lets the user place the two world anchors by holding still, the drone's position first with a
 * pointed shaft and then its heading with a bar from the user. Each placer starts on its own
 * command, reports that its anchor is being set, and feeds a StillnessHold once a frame. When the
 * hold completes, the placer hides its guide and sends the anchor after half a second. Both take
 * their heights from the current floor level, and the heading placer also needs the world origin.
 */
#include "ui/calibration/placers.h"

#include "core/logging/engine_log.h"
#include "engine/scene/scene.h"
#include "services/events/calibration_events.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr double kSampleSeconds = 0.1;
constexpr double kAnchorDelaySeconds = 0.5;
// Letting go of the button moves the ray a little; more than this is aiming.
constexpr float kAimedMetres = 0.15F;

float FloorLevel() { return Services::CurrentEventValue<FloorLevelEvent>().Level; }

void ObserveSpatialMesh(bool observing) {
  // Resends the current display option, so that switching the observing does not change what is
  // shown.
  Services::Send(SpatialMeshEvent(Services::CurrentEventValue<SpatialMeshEvent>().VisibilityOption, observing));
}

Task<> SetOrientationAnchor(float headingDeg) {
  co_await WaitSeconds(kAnchorDelaySeconds);
  Services::Send(WorldAnchorOrientationSetEvent(headingDeg));
}

}  // namespace

bool StillnessHold::IsStill(const Vec3& point) {
  // Compared before the sample is replaced. The reference moves along every tenth of a second, so
  // a slow drift passes: with a radius of 0.01 m, 0.005 m per sample is still, 0.02 m is not. The
  // first point has nothing to be compared with and counts as still.
  const bool isStill = !sampleTime || Distance(point, keepingPosition) < KeepingRadius;
  if (!sampleTime || Time::Now() - *sampleTime >= kSampleSeconds) {
    sampleTime = Time::Now();
    keepingPosition = point;
  }
  return isStill;
}

bool StillnessHold::Advance(const Vec3& point, const Pose& indicatorPose) {
  if (!IsStill(point)) {
    Reset();
    return false;
  }
  if (!keepingStartTime) keepingStartTime = Time::Now();
  // Negative until the indicator is due. With 0.3 and 1.5 seconds, a hold of 0.2 gives -0.1 and
  // shows nothing, one of 1 second shows the indicator, and the hold completes just after 1.8.
  const double shownSeconds = Time::Now() - *keepingStartTime - TimeToStartPositioning;
  if (shownSeconds <= 0) return false;
  if (shownSeconds > TimeToKeepPosition) {
    Reset();
    return true;
  }
  if (!scalerInstance && ScalerTemplate) {
    scalerInstance = Instantiate(Scene::Current().Root(), "Hold indicator", ScalerTemplate);
  }
  if (scalerInstance) scalerInstance->SetWorldPose(indicatorPose);
  return false;
}

void StillnessHold::Reset() {
  keepingStartTime.reset();
  if (scalerInstance) scalerInstance->Destroy();
}

void ShaftOriginBodyMover::Start() {
  solving = false;
  ShaftObject->SetActive(false);
  listeners.OnEvent<GenericEnumEvent>([this](const GenericEnumEvent& command) {
    if (command.Target == GenericEnumTarget::SetInitialDronePosition) StartPlacing();
  });
}

void ShaftOriginBodyMover::StartPlacing() {
  isPlacing = true;
  ShaftObject->SetActive(true);
  ObserveSpatialMesh(true);
  Services::Send(WorldAnchorPositionSetEvent(AnchorState::Setting));
  aiming.Start(AwaitAim());
}

// Ends when the time is up or the target has moved far enough from where it was first seen. Update
// keeps the hold reset while this runs. With secondsToAim at 0 the loop ends at once.
Task<> ShaftOriginBodyMover::AwaitAim() {
  const double end = Time::Now() + secondsToAim;
  std::optional<Vec3> first;
  for (; Time::Now() < end; co_await NextFrame()) {
    if (!HasTarget()) continue;
    if (!first) first = tracked->Position();
    if (Distance(*first, tracked->Position()) > kAimedMetres) break;
  }
}

// The shaft follows the target sideways only; its height stays on the floor and it does not tilt.
Pose ShaftOriginBodyMover::Solve(const Pose& target) { return {WithY(target.position, FloorLevel()), kIdentity}; }

void ShaftOriginBodyMover::Update() {
  solving = isPlacing && HasTarget();
  // Losing the target resets the hold but not the placing, which goes on when the target is back.
  if (!solving || aiming.IsRunning()) return hold.Reset();
  const Vec3 position = Owner().Position();
  if (hold.Advance(position, {WithY(position, FloorLevel() + DroneCenterHeightFromGround), kIdentity})) StopPlacing();
}

void ShaftOriginBodyMover::StopPlacing() {
  // Cleared before the anchor is sent, since SetAnchor reads the position only after its wait and
  // the shaft must not follow the hand until then.
  isPlacing = solving = false;
  ShaftObject->SetActive(false);
  StartRoutine(SetAnchor());
}

Task<> ShaftOriginBodyMover::SetAnchor() {
  co_await WaitSeconds(kAnchorDelaySeconds);
  ObserveSpatialMesh(false);
  Services::Send(WorldAnchorPositionSetEvent(Owner().Position()));
}

void HeadingPlacer::Start() {
  IndicatorObject->SetActive(false);
  listeners.OnEvent<GenericEnumEvent>([this](const GenericEnumEvent& command) {
    if (command.Target == GenericEnumTarget::SetInitialDroneHeading) StartPlacing();
  });
}

void HeadingPlacer::TogglePlacing() { isPlacing ? StopPlacing() : StartPlacing(); }

void HeadingPlacer::StartPlacing() {
  isPlacing = true;
  IndicatorObject->SetActive(true);
  if (!Services::CurrentEventValue<WorldOriginPositionEvent>().HasValue) {
    EngineLog::Warning("Setting heading before drone origin position is known");
  }
  Services::Send(WorldAnchorOrientationSetEvent(AnchorState::Setting));
}

void HeadingPlacer::Update() {
  if (!isPlacing) return;
  // User and drone are put at one height, which keeps the bar level and leaves nodding or
  // crouching out of the hold.
  const float height = FloorLevel() + TargetingHeight;
  const Vec3 user = WithY(Head().Position(), height);
  dronePosition = WithY(Services::CurrentEventValue<WorldOriginPositionEvent>().Position, height);
  Owner().SetWorldPose({user, LookRotation(dronePosition - user)});
  // The indicator is one unit long, so the scale is its length: 2 m from the drone it becomes 2.5
  // m.
  Owner().SetLocalScale({1, 1, Distance(user, dronePosition) + DistancePastDrone});
  if (hold.Advance(user, {dronePosition, Owner().Rotation()})) StopPlacing();
}

void HeadingPlacer::StopPlacing() {
  isPlacing = false;
  hold.Reset();
  IndicatorObject->SetActive(false);
  // The heading runs from the user to the drone, which is the nose's direction when the user
  // stands behind it. It is worked out now and passed by value, so moving during the delay does
  // not change it.
  StartRoutine(SetOrientationAnchor(Heading(dronePosition - Owner().Position())));
}

}  // namespace Corvendale::Ui
