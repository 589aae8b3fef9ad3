/*
 * Checks easing functions, keyed curves and gradients against values worked out by hand, then runs
 * tweens on the alpha of a group in a live scene. The tween tests advance time in steps and read
 * the value through a reference into that group, so they depend on the group still existing.
 */
#include "engine/animation/curve.h"
#include "engine/animation/fade.h"
#include "tests/engine/support/scene_test.h"

namespace Corvendale::Engine {
namespace {

TEST(EasingTest, MatchesTheStandardEquations) {
  // The last case needs special treatment in the easing: the plain formula 2^(10t - 10) gives
  // about 0.00098 at phase 0, which the tolerance of 1e-4 would not accept.
  const std::tuple<Ease, float, float> cases[] = {{Ease::InSine, 0.5F, 0.29289F},
                                                  {Ease::InOutQuad, 0.25F, 0.125F},
                                                  {Ease::InOutCubic, 0.75F, 0.9375F},
                                                  {Ease::OutQuint, 0.5F, 0.96875F},
                                                  {Ease::InExpo, 0.5F, 0.03125F},
                                                  {Ease::OutCirc, 0.5F, 0.86603F},
                                                  {Ease::OutElastic, 0.5F, 1.01563F},
                                                  {Ease::InBack, 0.5F, -0.0877F},
                                                  {Ease::OutBounce, 0.5F, 0.76563F},
                                                  {Ease::InOutFlash, 2, 1},
                                                  {Ease::InExpo, 0, 0}};
  for (const auto& [ease, phase, value] : cases) EXPECT_NEAR(Eased(ease, phase), value, 1e-4) << static_cast<int>(ease);
}

TEST(CurveTest, FollowsTangentsAndWraps) {
  const Curve smooth{{0, 0}, {1, 0.7F, 1.5F}};
  // The second key has tangent 1.5, so the cubic gives 0.7 / 2 - 1.5 / 8 = 0.1625 halfway. Past
  // the last key the value holds.
  EXPECT_NEAR(smooth.Evaluate(0.5F), 0.1625F, 1e-6);
  EXPECT_EQ(smooth.Evaluate(9), 0.7F);
  // The keys are given out of order on purpose. Time 3.5 is 0.5 past the end: looping lands on 1.5
  // and gives 2, while going back and forth lands on 2.5 and gives 6.
  EXPECT_NEAR(Curve::Linear({{3, 8}, {1, 0}}, Wrap::Loop).Evaluate(3.5F), 2, 1e-5);
  EXPECT_NEAR(Curve::Linear({{1, 0}, {3, 8}}, Wrap::PingPong).Evaluate(3.5F), 6, 1e-5);
  EXPECT_EQ((Gradient{{0, kBlack}, {0.5F, kWhite}, {1, kClear}}.Evaluate(0.25F)), (Color{0.5F, 0.5F, 0.5F, 1}));
}

class TweenTest : public Testing::SceneTest {
 public:
  Tween To(float end, Timing timing) { return Fade(target, end, std::move(timing)); }

  AlphaGroup& target = AddObject().Add<AlphaGroup>();
  float& value = target.alpha;
  Tween tween;
};

TEST_F(TweenTest, StartsFromTheValueAfterItsDelayAndMayReplaceItself) {
  tween = To(20, {.seconds = 1, .delay = 1, .ease = Ease::Linear, .onComplete = [this] {
                    // The callback assigns to the very tween that is calling it, so completion
                    // must survive its own replacement.
                    EXPECT_EQ(value, 20);
                    tween = To(-1, {});
                  }});
  // Set during the delay, and therefore the start of the fade: half a second after the delay the
  // value is halfway from 10 to 20.
  value = 10;
  RunFor(1500ms);
  EXPECT_NEAR(value, 15, 0.2);
  EXPECT_NEAR(tween.ElapsedFraction(), 0.5, 0.02);
  RunFor(600ms);
  EXPECT_EQ(value, -1);
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, LoopsUntilItsTargetIsDestroyed) {
  value = 0;
  tween = To(1, {.seconds = 1, .ease = Ease::Linear, .loops = Timing::kForever, .pause = 1, .yoyo = true});
  RunFor(1500ms);
  EXPECT_EQ(value, 1);
  // At 2.25 s the rise and the pause have taken 1 s each, and the way back is a quarter done: 1 -
  // 0.25.
  RunFor(750ms);
  EXPECT_NEAR(value, 0.75, 0.02);
  int steps = 0;
  const Tween counting(target, {.seconds = 9}, [&](float) { ++steps; });
  // From here on value refers into a destroyed group and must not be read, so only the step count
  // and the tween are checked.
  target.Owner().Destroy();
  RunFor(1s);
  EXPECT_EQ(steps, 0);
  EXPECT_FALSE(tween.IsActive());
}

}  // namespace
}  // namespace Corvendale::Engine
