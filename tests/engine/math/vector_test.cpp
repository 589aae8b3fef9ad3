/*
 * Pins down the sign, order and range of the scene's angles, the degenerate cases of looking along
 * a direction, and the independence of smoothing from the frame rate.
 */
#include "engine/math/vector.h"

#include "tests/engine/support/scene_test.h"

namespace Corvendale::Engine {
namespace {

using Testing::IsNear;

TEST(VectorTest, EulerAnglesFollowTheSceneConventions) {
  EXPECT_THAT(Euler(0, 90, 0) * kForward, IsNear(kRight));
  EXPECT_THAT(Euler(90, 0, 0) * kForward, IsNear(kDown));
  // Shows the order roll, pitch, yaw: right is rolled to up, pitched to forward and turned back to
  // right. The reverse order would end at left.
  EXPECT_THAT(Euler(90, 90, 90) * kRight, IsNear(kRight));
  EXPECT_THAT(EulerAngles(Euler(-30, -100, 20)), IsNear({330, 260, 20}));
  // Looking straight down, heading and roll turn about the same axis; the whole turn must come
  // back as heading.
  EXPECT_THAT(EulerAngles(Euler(90, 40, 0)), IsNear({90, 40, 0}, 0.01F));
  EXPECT_EQ(EulerAngles(Euler(0, 360, 0)), kZero);
  EXPECT_FLOAT_EQ(SignedAngle(kForward, kLeft, kUp), -90);
  EXPECT_FLOAT_EQ(Heading(kLeft), 270);
}

TEST(VectorTest, LookRotationIsSafeForEveryDirection) {
  // Up and down are parallel to the usual up vector, so a cross product with it gives no sideways
  // axis.
  for (const Vec3& direction : {kUp, kDown, kBack, Normalized({1, 2, 3})}) {
    EXPECT_THAT(LookRotation(direction) * kForward, IsNear(direction));
  }
  EXPECT_THAT(LookRotation(kBack, kBack) * kForward, IsNear(kBack));
  EXPECT_EQ(LookRotation(kZero), kIdentity);
  EXPECT_EQ(Normalized({1e-6F, 0, 0}), kZero);
}

TEST(VectorTest, SmoothDampDoesNotDependOnTheFrameRateOrOvershoot) {
  const auto after = [](int steps, float velocity) {
    float value = 0;
    for (int i = 0; i < steps; ++i) value = SmoothDamp(value, 10, velocity, 0.5F, 0.5F / static_cast<float>(steps));
    return value;
  };
  // Critically damped over 0.5 s with rate 2 / 0.5 = 4, the rest is (1 + 2) * e^-2, or 0.406,
  // leaving 5.94 of 10.
  EXPECT_NEAR(after(5, 0), 5.94F, 0.01F);
  EXPECT_NEAR(after(50, 0), 5.94F, 0.01F);
  EXPECT_EQ(after(5, 1000), 10);
}

}  // namespace
}  // namespace Corvendale::Engine
