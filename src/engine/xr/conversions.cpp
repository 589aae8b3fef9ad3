#include "engine/xr/conversions.h"

#include <cmath>

namespace Corvendale::Engine::Xr {

namespace {

// Between the skin of thumb and index tip, in metres.
constexpr float kPinchClosesAt = 0.008F;
constexpr float kPinchOpensAt = 0.022F;
constexpr float kTriggerClosesAt = 0.7F;
constexpr float kTriggerOpensAt = 0.4F;
// From the eyes, with the head level.
constexpr Vec3 kRightShoulder{0.16F, -0.17F, -0.06F};

Vec3 Mirrored(const Vec3& ofRightHand, Handedness side) {
  return side == Handedness::Right ? ofRightHand : WithX(ofRightHand, -ofRightHand.x);
}

}  // namespace

Pose ToScene(const XrPosef& pose) {
  const auto& [x, y, z, w] = pose.orientation;
  return {{pose.position.x, pose.position.y, -pose.position.z}, Quat(w, -x, -y, z)};
}

FieldOfView ToScene(const XrFovf& field) {
  return {.left = std::tan(field.angleLeft),
          .right = std::tan(field.angleRight),
          .down = std::tan(field.angleDown),
          .up = std::tan(field.angleUp)};
}

std::optional<Pose> ToScene(const XrPosef& pose, XrSpaceLocationFlags flags) {
  constexpr auto kKnown = XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_VALID_BIT;
  return (flags & kKnown) == kKnown ? std::optional(ToScene(pose)) : std::nullopt;
}

HandState HandFromJoints(HandJoints joints, Handedness side, const Pose& head, bool wasPinching) {
  const auto poseOf = [joints](XrHandJointEXT joint) {
    return ToScene(joints[joint].pose, joints[joint].locationFlags);
  };
  const auto palm = poseOf(XR_HAND_JOINT_PALM_EXT);
  const auto knuckle = poseOf(XR_HAND_JOINT_INDEX_PROXIMAL_EXT);
  const auto indexTip = poseOf(XR_HAND_JOINT_INDEX_TIP_EXT);
  const auto thumbTip = poseOf(XR_HAND_JOINT_THUMB_TIP_EXT);
  if (!palm || !knuckle || !indexTip || !thumbTip) return {};

  const float gap = Distance(indexTip->position, thumbTip->position) - joints[XR_HAND_JOINT_INDEX_TIP_EXT].radius -
                    joints[XR_HAND_JOINT_THUMB_TIP_EXT].radius;
  // From the shoulder through the knuckle: neither moves as the fingers close, so a pinch does not spoil the aim.
  const Vec3 shoulder = head.position + Euler(0, EulerAngles(head.rotation).y, 0) * Mirrored(kRightShoulder, side);
  return {.tracked = true,
          .pinching = gap < (wasPinching ? kPinchOpensAt : kPinchClosesAt),
          .pointer = {knuckle->position, LookRotation(knuckle->position - shoulder)},
          .indexTip = indexTip->position,
          .palm = *palm};
}

HandState HandFromController(const Pose& aim, const Pose& grip, float trigger, Handedness side, bool wasPinching) {
  // A grip's forward runs through the fist, from the little finger to the thumb; opened, the fingers would point down.
  return {.tracked = true,
          .pinching = trigger > (wasPinching ? kTriggerOpensAt : kTriggerClosesAt),
          .pointer = aim,
          .indexTip = aim.position,
          .palm = {grip.position, grip.rotation * LookRotation(kDown, Mirrored(kRight, side))}};
}

}  // namespace Corvendale::Engine::Xr
