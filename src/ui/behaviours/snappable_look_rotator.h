#pragma once

#include "engine/animation/easing.h"
#include "engine/scene/object.h"
#include "services/event_property.h"

namespace Corvendale::Ui {

// A window of directions, in degrees: negative is left and down.
struct DirectionDeadzone {
  enum class DirectionType {
    DeltaMinusDeadzone,        // what reaches beyond the window
    ClampedInReverseDeadzone,  // the nearest direction from which the frame's forward lies within the window
  };

  float HorizontalMin = 0;
  float HorizontalMax = 0;
  float VerticalMin = 0;
  float VerticalMax = 0;

  void Validate();
  Engine::Vec3 GetDeadzoneDirection(const Engine::Quat& currentRotation, const Engine::Vec3& desiredDirection,
                                    DirectionType type) const;
};

// Turns its object after a tracked one, with a dead zone and smoothing, and snaps it onto a second one while the two
// directions are close.
class SnappableLookRotator : public Engine::Component {
 public:
  enum class RotationDirection { TrackedTransformForward, DirectionToTrackedTransform };
  enum class LookRotationUp { WorldUp, TrackedTransformUp };
  enum class SnapDirection { DirectionToSnappingTransform, SnappingTransformForward };
  enum class SnappedRotationUpReference { SameAsUnsnapped, SnappingTransformUp };
  enum class SnapBaseDirection { InputDirection, TargetDirection, SmoothTargetDirection };
  enum class ForcedSnapState { None, ForceSnapped, ForceUnsnapped };

  struct DebugSettings {
    bool PrintSnapAndUnsnap = false;
    bool DebugDirections = false;
    Engine::Ref<Engine::Object> TargetDirectionDebug;
    Engine::Ref<Engine::Object> SmoothTargetDirectionDebug;
    Engine::Ref<Engine::Object> SnapDirectionDebug;
  };

  // Times are in seconds, where 0 means at once, and angles in degrees.
  Engine::Ref<Engine::Object> trackedTransform;
  bool autoUpdate = true;  // off for an owner that calls UpdateRotator itself
  Engine::Phase autoUpdateTiming = Engine::Phase::PreLateUpdate;

  bool positionAtTrackedTransform = false;
  float positionSmoothTime = 0;
  bool dontSmoothPositionWhenSnapped = false;

  RotationDirection rotationDirection = RotationDirection::TrackedTransformForward;
  LookRotationUp lookRotationUp = LookRotationUp::WorldUp;
  float rotationSmoothTime = 0;
  bool useDirectionDeadzone = false;
  DirectionDeadzone deadzone;

  bool useDirectionSnapping = false;
  Engine::Ref<Engine::Object> snappingTransform;
  SnapDirection snapDirection = SnapDirection::DirectionToSnappingTransform;
  SnapBaseDirection snapBasedOnDirection = SnapBaseDirection::InputDirection;
  SnapBaseDirection unsnapBasedOnDirection = SnapBaseDirection::InputDirection;
  float angularSnapThreshold = 0;
  float angularUnsnapThreshold = 0;
  float snapTime = 0;
  float unsnapTime = 0;
  Engine::Ease snapUnsnapEaseType = Engine::Ease::Linear;
  SnappedRotationUpReference snappedRotationUpReference = SnappedRotationUpReference::SameAsUnsnapped;
  bool startSnapped = false;
  DebugSettings debugSettings;

  Signal<> Updated;

  bool IsSnapped() const { return isSnapped.Value(); }
  Signal<const bool&>& IsSnappedChanged() const { return isSnapped.ValueChanged; }
  // From 0, free, to 1, snapped; not eased.
  float SnapPhase() const { return snapPhase.Value(); }
  Signal<const float&>& SnapPhaseChanged() const { return snapPhase.ValueChanged; }
  ForcedSnapState CurrentForcedSnapState() const { return forcedSnapState; }
  void SetForcedSnapState(ForcedSnapState state);

  // One step. Nothing without a tracked object.
  void UpdateRotator();

 private:
  // Beyond the range of any angle between two directions.
  static constexpr float kAboveAnyAngle = 181;
  static constexpr float kBelowAnyAngle = -1;

  void Start() override;
  void Validate();

  void SetSnapped(bool snapped);
  void FindInputDirection();
  void FindSnapDirection();
  void CalculateTargetDirection();
  void CheckSnapAngle();
  void AdvancePhase();
  void HandlePositionalMovement();
  void ShowDebugDirections() const;
  Engine::Vec3 UnsnappedUp() const;
  Engine::Vec3 SnappedUp() const;
  // 0 or 1 once the phase has arrived.
  float EasedPhase() const;
  Engine::Vec3 CurrentUp() const;

  Engine::Vec3 moveVelocity{};
  Engine::Vec3 inputDirection = Engine::kForward;
  Engine::Vec3 targetDirection = Engine::kForward;
  Engine::Vec3 smoothTargetDirection = Engine::kForward;
  Engine::Vec3 currentSnapDirection = Engine::kForward;
  bool snapDirectionIsValid = false;
  EventProperty<bool> isSnapped;
  EventProperty<float> snapPhase;
  bool phaseHasArrived = true;
  ForcedSnapState forcedSnapState = ForcedSnapState::None;
  // The angle must be falling to snap and rising to let go, or thresholds that overlap would make it flutter.
  float previousSnapCheckAngle = kAboveAnyAngle;
  float previousUnsnapCheckAngle = kBelowAnyAngle;
  Subscription frames;
};

}  // namespace Corvendale::Ui
