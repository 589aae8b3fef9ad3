#include "ui/behaviours/snappable_look_rotator.h"

#include "tests/engine/support/scene_test.h"

namespace Corvendale::Ui {
namespace {

using namespace Engine;
using Forced = SnappableLookRotator::ForcedSnapState;

class Rotator : public Testing::SceneTest {
 protected:
  Rotator() {
    rotator.trackedTransform = head;
    rotator.snappingTransform = scene.Root().AddChild("Drone", {0, 0, 10});
    rotator.angularSnapThreshold = 10;
    rotator.angularUnsnapThreshold = 20;
  }

  float YawAfter(float headYawDeg) {
    head.SetRotation(Euler(0, headYawDeg, 0));
    RunFrames();
    return DeltaAngle(0, Heading(rotator.Owner().Forward()));
  }

  Object& head = AddObject();
  SnappableLookRotator& rotator = AddObject().Add<SnappableLookRotator>();
};

TEST_F(Rotator, IsDraggedAtTheEdgeOfItsDeadZone) {
  rotator.useDirectionDeadzone = true;
  rotator.deadzone = {-10, 10, -5, 5};
  YawAfter(0);
  EXPECT_NEAR(YawAfter(8), 0, 0.05);
  EXPECT_NEAR(YawAfter(15), 5, 0.05);
  head.SetRotation(Euler(-20, 5, 0));
  RunFrames();
  EXPECT_NEAR(DeltaAngle(0, EulerAngles(rotator.Owner().Rotation()).x), -15, 0.05);
}

TEST_F(Rotator, SnapsAndLetsGoAtDifferentAngles) {
  rotator.useDirectionSnapping = true;
  for (const auto& [headYaw, yaw] : {std::pair(30, 30), {12, 12}, {9, 0}, {19, 0}, {21, 21}, {15, 15}, {9, 0}}) {
    YawAfter(static_cast<float>(headYaw));
    EXPECT_NEAR(YawAfter(static_cast<float>(headYaw)), yaw, 0.05) << headYaw;
  }
}

TEST_F(Rotator, EasesThroughAForcedSnapAndIsFreeAtOnceAfter) {
  rotator.useDirectionSnapping = true;
  rotator.snapTime = 1;
  YawAfter(60);
  std::vector<bool> changes;
  const Subscription watch = rotator.IsSnappedChanged().Subscribe([&](bool snapped) { changes.push_back(snapped); });
  rotator.SetForcedSnapState(Forced::ForceSnapped);
  RunFor(500ms);
  EXPECT_NEAR(YawAfter(60), 30, 2);
  RunFor(600ms);
  EXPECT_EQ(rotator.SnapPhase(), 1);
  EXPECT_NEAR(YawAfter(90), 0, 0.05);

  rotator.SetForcedSnapState(Forced::None);
  EXPECT_NEAR(YawAfter(90), 60, 0.05);
  EXPECT_NEAR(YawAfter(90), 90, 0.05);
  EXPECT_THAT(changes, testing::ElementsAre(true, false));
}

// It turns after the head by as much in a stretch of time whatever the frames it is cut into: long frames, as on a
// busy machine, neither hurry it nor swing it past the head.
TEST_F(Rotator, TurnsAfterTheHeadAlikeInShortAndLongFrames) {
  const auto left = [this](Duration frame) {
    // From straight ahead, which it stands at at once.
    rotator.rotationSmoothTime = 0;
    YawAfter(0);
    rotator.rotationSmoothTime = 0.25F;
    head.SetRotation(Euler(0, 60, 0));
    // A second: 72 frames of a 72nd, or 3 of the longest that a frame counts for.
    for (Duration passed = 0s; passed < 1s - 1ms; passed += frame) {
      clock.Advance(frame);
      scene.RunFrame();
    }
    return DeltaAngle(Heading(rotator.Owner().Forward()), 60);
  };
  const float inShortFrames = left(FromSeconds(Time::kFixedDelta));
  EXPECT_NEAR(inShortFrames, 60 * std::exp(-1 / 0.25F), 0.1F);
  EXPECT_NEAR(left(FromSeconds(Time::kLongestDelta)), inShortFrames, 0.1F);
}

TEST_F(Rotator, SmoothsItsPositionOnlyWhileFree) {
  rotator.positionAtTrackedTransform = rotator.dontSmoothPositionWhenSnapped = rotator.useDirectionSnapping = true;
  rotator.positionSmoothTime = 1;
  YawAfter(60);
  head.SetPosition(kUp);
  YawAfter(60);
  EXPECT_LT(rotator.Owner().Position().y, 0.1F);
  YawAfter(0);
  YawAfter(0);
  EXPECT_EQ(rotator.Owner().Position(), kUp);
}

}  // namespace
}  // namespace Corvendale::Ui
