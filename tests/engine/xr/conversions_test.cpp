/*
 * Checks how OpenXR poses, fields of view, hand joints and controller input become scene values,
 * and how gaze samples are smoothed. The conversions take what they need as arguments: a hand's
 * earlier pinch is passed back in by the caller, which is how a half-closed pinch can mean either
 * state. The gaze smoother keeps its own history instead, so there the order of the samples
 * decides the result.
 */
#include "engine/xr/conversions.h"

#include "engine/xr/gaze_smoother.h"
#include "tests/engine/support/scene_test.h"

namespace Corvendale::Engine::Xr {
namespace {

using Testing::IsNear;

// Sine and cosine of 45 degrees: a quaternion with this in w and in one axis turns by 90 degrees
// about that axis.
constexpr float kHalfRoot = 0.70710678F;
constexpr XrSpaceLocationFlags kKnown = XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_VALID_BIT;

TEST(XrConversionsTest, PosesKeepTheirMeaningInTheLeftHandedScene) {
  struct Case {
    const char* name;
    XrQuaternionf orientation;
    Vec3 forward;
    Vec3 up;
  };
  for (const Case& turn :
       {Case{"ahead", {0, 0, 0, 1}, kForward, kUp}, Case{"turned left", {0, kHalfRoot, 0, kHalfRoot}, kLeft, kUp},
        Case{"looking up", {kHalfRoot, 0, 0, kHalfRoot}, kUp, kBack},
        Case{"tilted to the left", {0, 0, kHalfRoot, kHalfRoot}, kForward, kLeft}}) {
    // OpenXR looks along negative z and the scene along positive z, so the position's -3 must come
    // out as 3.
    const Pose pose = ToScene(XrPosef{turn.orientation, {1, 2, -3}});
    EXPECT_THAT(pose.position, IsNear({1, 2, 3})) << turn.name;
    EXPECT_THAT(pose.Forward(), IsNear(turn.forward)) << turn.name;
    EXPECT_THAT(pose.Up(), IsNear(turn.up)) << turn.name;
  }
  EXPECT_FALSE(ToScene(XrPosef{{0, 0, 0, 1}, {}}, XR_SPACE_LOCATION_ORIENTATION_VALID_BIT));

  // A left eye's field, wider towards the nose; left and down are negative in both conventions.
  const FieldOfView field = ToScene(XrFovf{-0.8F, 0.9F, 0.7F, -0.6F});
  EXPECT_NEAR(field.left, std::tan(-0.8F), 1e-6F);
  EXPECT_NEAR(field.right, std::tan(0.9F), 1e-6F);
  EXPECT_NEAR(field.up, std::tan(0.7F), 1e-6F);
  EXPECT_NEAR(field.down, std::tan(-0.6F), 1e-6F);
}

TEST(XrConversionsTest, PinchClosesLateOpensLateAndLeavesTheAimAlone) {
  const Pose head{{0, 1.7F, 0}, kIdentity};
  std::array<XrHandJointLocationEXT, XR_HAND_JOINT_COUNT_EXT> joints;
  joints.fill({kKnown, {{0, 0, 0, 1}, {0.16F, 1.53F, -0.4F}}, 0.007F});

  bool pinching = false;
  // A gap of 0.015 appears twice: it leaves an open hand open, but after 0.005 it keeps the pinch,
  // which 0.03 then ends.
  for (const auto& [gap, expected] :
       {std::pair{0.05F, false}, {0.015F, false}, {0.005F, true}, {0.015F, true}, {0.03F, false}}) {
    // The thumb tip stays at 1.53, and two radii of 0.007 make 0.014, so the gap is the space
    // between the two fingertips' surfaces.
    joints[XR_HAND_JOINT_INDEX_TIP_EXT].pose.position.y = 1.53F + 0.014F + gap;
    const HandState hand = HandFromJoints(joints, Handedness::Right, head, pinching);
    pinching = hand.pinching;
    EXPECT_EQ(pinching, expected) << gap;
    EXPECT_THAT(hand.pointer.Forward(), IsNear(kForward)) << gap;
  }
  EXPECT_GT(HandFromJoints(joints, Handedness::Left, head, false).pointer.Forward().x, 0.5F);

  joints[XR_HAND_JOINT_THUMB_TIP_EXT].locationFlags = 0;
  const HandState lost = HandFromJoints(joints, Handedness::Right, head, true);
  EXPECT_FALSE(lost.tracked || lost.pinching);
}

TEST(XrConversionsTest, ControllersHoldThroughAHalfReleasedTriggerWithThePalmsFacingEachOther) {
  // The same 0.55 neither starts a pinch nor ends one: the last argument, the earlier state,
  // decides.
  const HandState left = HandFromController({}, {}, 0.55F, Handedness::Left, false);
  const HandState right = HandFromController({}, {}, 0.55F, Handedness::Right, true);
  EXPECT_FALSE(left.pinching);
  EXPECT_TRUE(right.pinching);
  EXPECT_THAT(left.palm.Up(), IsNear(kLeft));
  EXPECT_THAT(right.palm.Up(), IsNear(kRight));
}

TEST(GazeSmootherTest, DampsTremorIgnoresABlinkAndFollowsASaccade) {
  GazeSmoother smoother;
  std::string saccades;
  Subscriptions subscriptions;
  subscriptions += smoother.OnSaccadeX.Subscribe([&] { saccades += 'x'; });
  subscriptions += smoother.OnSaccadeY.Subscribe([&] { saccades += 'y'; });
  const auto yawAfter = [&](float pitch, float yaw) {
    return Heading(smoother.Smooth({kZero, Euler(pitch, yaw, 0) * kForward}).direction);
  };

  yawAfter(0, 10);
  // A movement of one degree passes a fifth through, from 10 to 10.2. The first sample at 40 is
  // held back as a possible blink; the second confirms the jump and is taken whole.
  EXPECT_NEAR(yawAfter(0, 11), 10.2F, 0.01F);
  EXPECT_NEAR(yawAfter(0, 40), 10.2F, 0.01F);
  EXPECT_NEAR(yawAfter(0, 40), 40, 0.01F);
  yawAfter(20, 40);
  yawAfter(20, 40);
  EXPECT_EQ(saccades, "xy");
}

}  // namespace
}  // namespace Corvendale::Engine::Xr
