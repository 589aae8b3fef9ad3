/*
 * Turns objects to face the head or a chosen target. The billboards look along the line from the
 * viewer to themselves, so their forward points away from the viewer. One only returns a pose, one
 * turns in LateUpdate and one in a timed loop; the floor looker follows the head's heading
 * instead.
 */
#include "ui/behaviours/billboards.h"

#include <cmath>
#include <random>

#include "core/tools/collections.h"
#include "engine/scene/scene.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr float kTooCloseToFaceSquared = 0.001F;
constexpr float kFloorLookerMetres = 0.3F;

}  // namespace

Pose HeadBillboard::Solve(const Pose& target) {
  const Vec3 away = Owner().Position() - target.position;
  return {Owner().Position(), LookRotation(KeepUpright ? WithY(away, 0) : away)};
}

void LocalAxisLimitableBillboard::LateUpdate() {
  RotateToDirection((centerMarkingTransform ? *centerMarkingTransform : Owner()).Position() - Head().Position());
}

void LocalAxisLimitableBillboard::RotateToDirection(const Vec3& direction) {
  if (Approximately(direction, kZero)) return;
  if (localAxisLimitation == AxisLmitation::None) {
    return Owner().SetRotation(LookRotation(direction, GetUpReferenceVector()));
  }
  const Vec3 axis = localAxisLimitation == AxisLmitation::XAxis ? kRight : kUp;
  // The scene's root has no parent: there the local frame is the world's.
  const Object* parent = Owner().Parent();
  // Without its part along the axis, the direction gives a turn about that axis alone: about kUp,
  // (3, 4, 0) becomes (3, 0, 0), a quarter turn from forward. If nothing is left, the last
  // rotation stays.
  const Vec3 local = ProjectOnPlane(parent != nullptr ? parent->InverseTransformDirection(direction) : direction, axis);
  if (!Approximately(local, kZero)) Owner().SetLocalRotation(AngleAxis(SignedAngle(kForward, local, axis), axis));
}

Vec3 LocalAxisLimitableBillboard::GetUpReferenceVector() const {
  if (upReference == UpReference::CameraUp) return Head().Up();
  const Object* parent = Owner().Parent();
  return upReference == UpReference::ParentUp && parent != nullptr ? parent->Up() : kUp;
}

void LazyBillboard::OnEnabled() {
  if (!targetTransform) targetTransform = Head();
  updateLoop.Start(Run());
}

Task<> LazyBillboard::Run() {
  // Spreads out billboards enabled together: with a delay of 0.2 s, a share of 0.25 makes the
  // first turn after 0.05 s.
  const float share = std::uniform_real_distribution<float>()(RandomEngine());
  co_await WaitSeconds(UpdateDelay * share);
  for (;;) {
    if (targetTransform) Turn();
    co_await WaitSeconds(UpdateDelay);
  }
}

void LazyBillboard::Turn() {
  using enum PivotAxis;
  Vec3 away = Owner().Position() - targetTransform->Position();
  if (pivotAxis == X || pivotAxis == Z || pivotAxis == XZ) away.x = 0;
  if (pivotAxis == Y || pivotAxis == Z || pivotAxis == YZ) away.y = 0;
  const bool staysUpright = pivotAxis == XY || pivotAxis == X || pivotAxis == Y;
  // Nearer than about 3 cm, after the axes are cleared, the direction is too short to trust and
  // the rotation stays.
  if (SquaredLength(away) >= kTooCloseToFaceSquared)
    Owner().SetRotation(LookRotation(away, staysUpright ? kUp : Head().Up()));
}

void FloorLooker::Update() {
  // Only the yaw is kept, so a nod or a tilt of the head neither tips the object nor swings it up
  // or down.
  const Quat heading = Euler(0, EulerAngles(Head().Rotation()).y, 0);
  Owner().SetWorldPose({Head().Position() + heading * kForward * kFloorLookerMetres, heading});
}

}  // namespace Corvendale::Ui
