/*
 * Places the belt from the head's pose, with a heading that lags behind the head's by up to a
 * limit. Solve works from the offset, the limit and the held yaw; settings supply the offset at
 * creation, and view mode events change the limit, the shift and the smoothing. A separate
 * controller switches the solver off while the belt is locked or a marker event asks it to stop.
 */
#include "ui/belt/belt_orbiter.h"

#include <algorithm>

#include "core/settings/user_data.h"
#include "services/events/panel_events.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

struct ViewModePlacement {
  float maxAngleFromCenterLine;
  float turnDeg;
  float forwardShift;
  bool smoothing;
};

constexpr ViewModePlacement kUsualPlacement{80, 0, 0, true};
// The user is flown about in this view, so an eased belt would trail behind.
constexpr ViewModePlacement kSkyPlacement{60, 45, 0.1F, false};

}  // namespace

void BeltGuiLimitedOrbiter::Start() {
  listeners.OnEvent<ViewModeChangeEvent>([this](const ViewModeChangeEvent& event) { ApplyViewMode(event.ViewMode); });
}

void BeltGuiLimitedOrbiter::ApplyViewMode(ViewMode mode) {
  // Until the first event the limit is the member's own 120 degrees.
  const ViewModePlacement& placement = mode == ViewMode::Sky ? kSkyPlacement : kUsualPlacement;
  maxAngleFromCenterLine = placement.maxAngleFromCenterLine;
  additionalRotation = kUp * placement.turnDeg;
  viewModeShift = kForward * placement.forwardShift;
  smoothing = placement.smoothing;
}

Pose BeltGuiLimitedOrbiter::Solve(const Pose& head) {
  const Vec3 angles = EulerAngles(head.rotation);
  const bool looksDown = !curve || DeltaAngle(0, angles.x) > curve->Evaluate(minOffset - worldOffset.y);
  const float slack = looksDown ? maxAngleFromCenterLine : 0;
  const float turned = DeltaAngle(heldYaw, angles.y);
  // Held at 0 with a slack of 80, a head at 100 gives 100 - 80 = 20, so the belt trails by 80.
  // With no slack it takes the head's yaw.
  if (std::abs(turned) > slack) heldYaw = angles.y - std::clamp(turned, -slack, slack);

  // Yaw alone, so nodding or tilting the head does not swing the belt.
  const Quat heading = Euler(0, heldYaw, 0);
  return {head.position + heading * (worldOffset + viewModeShift), heading};
}

void BeltGuiMovementApplySettingsFromUserData::OnCreated() {
  const UserData settings = UserDataFile::Load();
  beltGuiLimitedOrbiter->SetWorldOffset(WithYZ(beltGuiLimitedOrbiter->GetWorldOffset(),
                                               settings.BeltGuiVerticalOffsetFromHeadMeters,
                                               settings.BeltGuiVerticalOffsetFromCenterMeters));
}

void BeltFollowingController::Start() {
  listeners.OnEvent<LockButtonControlEvent>([this](const LockButtonControlEvent& event) {
    if (!event.IsGrabbingMarker) isFollowing = event.Following;
    // A marker event can stop a following belt but cannot free one that the user locked.
    solver->solving = isFollowing && event.Following;
  });
}

}  // namespace Corvendale::Ui
