/*
 * Turns an object towards an input direction, with an optional deadzone and smoothing, and blends
 * it into a snap direction when the two come close. Each update refreshes the position and input,
 * derives and smooths the target, decides on snapping, advances the phase and only then sets the
 * rotation. The snap phase, from 0 to 1, ties these together: it weighs direction, up vector and,
 * if wanted, position. UpdateRotator runs by subscription or must be called from elsewhere.
 */
#include "ui/behaviours/snappable_look_rotator.h"

#include <algorithm>
#include <cmath>

#include "core/logging/engine_log.h"
#include "engine/scene/scene.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr float kHalfTurnDeg = 180;
constexpr float kQuarterTurnDeg = 90;

// Turns a direction through a share of the arc to another: half of a 90 degree arc is 45 degrees.
// A full share returns the goal itself, free of rounding.
Vec3 SlerpDirection(const Vec3& from, const Vec3& to, float t) {
  if (t >= 1) return to;
  return Normalized(Slerp(kIdentity, FromToRotation(from, to), t) * from);
}

}  // namespace

// Each minimum is clamped first because it is the floor for its maximum: 30 and 10 become 30 and
// 30.
void DirectionDeadzone::Validate() {
  HorizontalMin = std::clamp(HorizontalMin, -kHalfTurnDeg, kHalfTurnDeg);
  HorizontalMax = std::clamp(HorizontalMax, HorizontalMin, kHalfTurnDeg);
  VerticalMin = std::clamp(VerticalMin, -kQuarterTurnDeg, kQuarterTurnDeg);
  VerticalMax = std::clamp(VerticalMax, VerticalMin, kQuarterTurnDeg);
}

// Measures the desired direction as yaw and pitch within the current rotation. DeltaMinusDeadzone
// turns only by the excess: with limits of -10 and 10, a yaw of 25 turns by 15 and leaves the
// desired direction on the edge, while one inside causes no turn. The other type turns towards the
// desired direction within mirrored limits: -10 and 20 allow -20 to 10, since the offset is seen
// from the opposite side.
Vec3 DirectionDeadzone::GetDeadzoneDirection(const Quat& currentRotation, const Vec3& desiredDirection,
                                             DirectionType type) const {
  const Vec3 local = Inverse(currentRotation) * desiredDirection;
  // Straight up or down leaves no horizontal part to take a yaw from, so it counts as 0 instead of
  // following rounding noise.
  const float yaw = Approximately(WithY(local, 0), kZero) ? 0 : std::atan2(local.x, local.z) * kRadToDeg;
  // Rounding can push y just past 1, where asin would give NaN.
  const Vec2 angles{yaw, std::asin(std::clamp(local.y, -1.0F, 1.0F)) * kRadToDeg};
  const Vec2 low{HorizontalMin, VerticalMin};
  const Vec2 high{HorizontalMax, VerticalMax};
  const Vec2 turn = type == DirectionType::DeltaMinusDeadzone ? angles - glm::clamp(angles, low, high)
                                                              : glm::clamp(angles, -high, -low);
  return currentRotation * Euler(-turn.y, 0, 0) * Euler(0, turn.x, 0) * kForward;
}

void SnappableLookRotator::Start() {
  Validate();
  if (trackedTransform) FindInputDirection();
  // Both targets begin at the input, so the first frames don't swing round from an unrelated
  // direction.
  targetDirection = smoothTargetDirection = inputDirection;
  if (useDirectionSnapping) {
    if (snappingTransform) FindSnapDirection();
    if (startSnapped || forcedSnapState == ForcedSnapState::ForceSnapped) {
      isSnapped.Set(true);
      // Starts fully snapped, without easing in.
      snapPhase.Set(1);
    }
  }
  if (autoUpdate) frames = Scene::Current().On(autoUpdateTiming, [this] { UpdateRotator(); });
}

void SnappableLookRotator::Validate() {
  for (float* setting : {&positionSmoothTime, &rotationSmoothTime, &angularSnapThreshold, &angularUnsnapThreshold,
                         &snapTime, &unsnapTime}) {
    *setting = std::max(*setting, 0.0F);
  }
  deadzone.Validate();
  // An object placed at the tracked transform would have no direction towards it, so the two
  // settings exclude each other.
  if (rotationDirection == RotationDirection::DirectionToTrackedTransform &&
      std::exchange(positionAtTrackedTransform, false)) {
    EngineLog::Warning(
        "Setting 'Position At Tracked Transform' to false, since it is not valid when the rotation is based on the "
        "direction to the transform.");
  }
}

// Releasing a forced state resets both remembered angles to extremes that any angle passes, so the
// next check depends on the thresholds alone. Forcing a state changes something only if the
// rotator is not already in it.
void SnappableLookRotator::SetForcedSnapState(ForcedSnapState state) {
  if (std::exchange(forcedSnapState, state) == state) return;
  if (state == ForcedSnapState::None) {
    previousSnapCheckAngle = kAboveAnyAngle;
    previousUnsnapCheckAngle = kBelowAnyAngle;
  } else if (const bool snapped = state == ForcedSnapState::ForceSnapped; snapped != IsSnapped()) {
    SetSnapped(snapped);
  }
}

// Resets the remembered angle for the opposite change, so that it starts from the first angle
// measured after the next switch.
void SnappableLookRotator::SetSnapped(bool snapped) {
  if (debugSettings.PrintSnapAndUnsnap) EngineLog::Info(snapped ? "Snapping" : "Un-snapping");
  if (snapped) {
    previousSnapCheckAngle = kBelowAnyAngle;
  } else {
    previousUnsnapCheckAngle = kAboveAnyAngle;
  }
  // A time of zero completes the change at once and keeps AdvancePhase from dividing by it.
  phaseHasArrived = (snapped ? snapTime : unsnapTime) <= 0;
  isSnapped.Set(snapped);
  if (phaseHasArrived) snapPhase.Set(IsSnapped() ? 1 : 0);
}

void SnappableLookRotator::UpdateRotator() {
  if (!trackedTransform) return;
  if (positionAtTrackedTransform) HandlePositionalMovement();
  // Once a forced snap has fully arrived, the rotation follows the snap direction alone, so the
  // input needs no refreshing.
  if (forcedSnapState != ForcedSnapState::ForceSnapped || !phaseHasArrived) {
    FindInputDirection();
    CalculateTargetDirection();
    const float step = Time::EasedShare(rotationSmoothTime);
    smoothTargetDirection = SlerpDirection(smoothTargetDirection, targetDirection, step);
  }
  // The snap direction is refreshed before the angle to it is checked, and the phase moves last so
  // that a change decided now starts in this frame.
  if (useDirectionSnapping && snappingTransform) {
    FindSnapDirection();
    if (forcedSnapState == ForcedSnapState::None) CheckSnapAngle();
    if (!phaseHasArrived) AdvancePhase();
  }
  Owner().SetRotation(
      LookRotation(SlerpDirection(smoothTargetDirection, currentSnapDirection, EasedPhase()), CurrentUp()));
  if (debugSettings.DebugDirections) ShowDebugDirections();
  Updated.Send();
}

void SnappableLookRotator::HandlePositionalMovement() {
  const Vec3 tracked = trackedTransform->Position();
  // The share of the position that bypasses smoothing. At a snap phase of 0.25 the object covers a
  // quarter of the gap left between the smoothed and tracked positions.
  const float stuck = positionSmoothTime <= 0 ? 1 : dontSmoothPositionWhenSnapped ? SnapPhase() : 0;
  if (stuck >= 1) return Owner().SetPosition(tracked);
  const Vec3 smoothed = SmoothDamp(Owner().Position(), tracked, moveVelocity, positionSmoothTime, Time::Delta());
  Owner().SetPosition(Lerp(smoothed, tracked, stuck));
}

void SnappableLookRotator::FindInputDirection() {
  const Vec3 direction = rotationDirection == RotationDirection::TrackedTransformForward
                             ? trackedTransform->Forward()
                             : Normalized(trackedTransform->Position() - Owner().Position());
  // A zero vector gives nothing to look along, so the last usable direction stays.
  if (direction != kZero) inputDirection = direction;
}

void SnappableLookRotator::FindSnapDirection() {
  const Vec3 direction = snapDirection == SnapDirection::SnappingTransformForward
                             ? snappingTransform->Forward()
                             : Normalized(snappingTransform->Position() - Owner().Position());
  // The old direction is kept for blending, but the flag makes CheckSnapAngle treat it as 180
  // degrees away.
  snapDirectionIsValid = direction != kZero;
  if (snapDirectionIsValid) currentSnapDirection = direction;
}

// Until a snap has arrived, the target follows the input, offset by the deadzone if used. While
// snapped with a deadzone, it is also drawn towards the snap direction as far as the deadzone
// around the input allows, fully so at phase 1. A later unsnap then continues from a target that
// already respects the deadzone.
void SnappableLookRotator::CalculateTargetDirection() {
  using enum DirectionDeadzone::DirectionType;
  const Vec3 up = CurrentUp();
  const bool snapped = useDirectionSnapping && IsSnapped();
  if (!snapped || !phaseHasArrived) {
    targetDirection = useDirectionDeadzone ? deadzone.GetDeadzoneDirection(LookRotation(targetDirection, up),
                                                                           inputDirection, DeltaMinusDeadzone)
                                           : inputDirection;
  }
  if (snapped && useDirectionDeadzone) {
    const Vec3 held =
        deadzone.GetDeadzoneDirection(LookRotation(inputDirection, up), currentSnapDirection, ClampedInReverseDeadzone);
    targetDirection = SlerpDirection(targetDirection, held, EasedPhase());
  }
}

// A threshold alone is not enough: to unsnap, the angle must also exceed the smallest seen since
// snapping, and to snap, fall below the largest seen since unsnapping. With a snap threshold of
// 20, unsnapping at 15 does not snap back at once; 18 followed by 17 does.
void SnappableLookRotator::CheckSnapAngle() {
  const SnapBaseDirection base = IsSnapped() ? unsnapBasedOnDirection : snapBasedOnDirection;
  const Vec3& direction = base == SnapBaseDirection::InputDirection    ? inputDirection
                          : base == SnapBaseDirection::TargetDirection ? targetDirection
                                                                       : smoothTargetDirection;
  const float angle = snapDirectionIsValid ? Angle(direction, currentSnapDirection) : kHalfTurnDeg;
  if (IsSnapped()) {
    previousUnsnapCheckAngle = std::min(previousUnsnapCheckAngle, angle);
    if (angle > previousUnsnapCheckAngle && angle > angularUnsnapThreshold) SetSnapped(false);
  } else {
    previousSnapCheckAngle = std::max(previousSnapCheckAngle, angle);
    if (angle < previousSnapCheckAngle && angle < angularSnapThreshold) SetSnapped(true);
  }
}

void SnappableLookRotator::AdvancePhase() {
  const float end = IsSnapped() ? 1 : 0;
  // The phase moves linearly at one full span per snapTime or unsnapTime: 0.5 seconds with frames
  // of 0.1 gives steps of 0.2. A change reversed at 0.4 goes back from there, without a jump.
  const float phase = MoveTowards(SnapPhase(), end, Time::Delta() / (IsSnapped() ? snapTime : unsnapTime));
  phaseHasArrived = phase == end;
  snapPhase.Set(phase);
}

float SnappableLookRotator::EasedPhase() const {
  // Gives exact ends on arrival, whatever the easing curve returns there.
  if (phaseHasArrived) return IsSnapped() ? 1 : 0;
  return Eased(snapUnsnapEaseType, SnapPhase());
}

Vec3 SnappableLookRotator::UnsnappedUp() const {
  return lookRotationUp == LookRotationUp::TrackedTransformUp ? trackedTransform->Up() : kUp;
}

Vec3 SnappableLookRotator::SnappedUp() const {
  const bool isItsOwn = snappedRotationUpReference == SnappedRotationUpReference::SnappingTransformUp;
  // Without a snapping transform the unsnapped up serves for both, so blending has no effect.
  return isItsOwn && snappingTransform ? snappingTransform->Up() : UnsnappedUp();
}

// Blended by the same phase as the direction, so the roll doesn't jump when snapping.
Vec3 SnappableLookRotator::CurrentUp() const { return SlerpDirection(UnsnappedUp(), SnappedUp(), EasedPhase()); }

void SnappableLookRotator::ShowDebugDirections() const {
  const auto show = [](const Ref<Object>& marker, const Vec3& direction, const Vec3& up) {
    if (marker) marker->SetRotation(LookRotation(direction, up));
  };
  // The markers show the directions before the snap blend, each with the up vector of its own
  // side.
  show(debugSettings.TargetDirectionDebug, targetDirection, UnsnappedUp());
  show(debugSettings.SmoothTargetDirectionDebug, smoothTargetDirection, UnsnappedUp());
  show(debugSettings.SnapDirectionDebug, currentSnapDirection, SnappedUp());
}

}  // namespace Corvendale::Ui
