/*
 * Compares the transformed box with one built the slow way, by moving all eight corners and
 * enclosing them. The transforms include turning, mirroring and flattening, where the old minimum
 * and maximum corners alone would not do.
 */
#include "engine/math/geometry.h"

#include "tests/engine/support/scene_test.h"

namespace Corvendale::Engine {
namespace {

using Testing::IsNear;

// The box around the eight corners, each taken through the transform.
Bounds AroundCorners(const Bounds& box, const Mat4& transform) {
  Bounds around;
  // Each bit of the counter picks one axis: corner 5, binary 101, takes the maximum of x and z and
  // the minimum of y.
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 place((corner & 1) != 0 ? box.max.x : box.min.x, (corner & 2) != 0 ? box.max.y : box.min.y,
                     (corner & 4) != 0 ? box.max.z : box.min.z);
    around.Include(Vec3(transform * Vec4(place, 1)));
  }
  return around;
}

TEST(GeometryTest, ATransformedBoxHoldsItsTransformedCornersTightly) {
  const Bounds box{{-1, 2, 0.5F}, {3, 2.5F, 4}};
  const Mat4 turned = glm::mat4_cast(Euler(30, -50, 10));
  const Mat4 moved = glm::translate(Mat4(1), Vec3(-7, 100, 0.25F));
  for (const Mat4& transform : {Mat4(1), moved, moved * turned, moved * turned * glm::scale(Mat4(1), Vec3(2, -0.5F, 3)),
                                glm::scale(Mat4(1), Vec3(0, 1, 1))}) {
    const Bounds transformed = box.Transformed(transform);
    const Bounds expected = AroundCorners(box, transform);
    EXPECT_THAT(transformed.min, IsNear(expected.min, 1e-4F));
    EXPECT_THAT(transformed.max, IsNear(expected.max, 1e-4F));
  }
  // An empty box encloses nothing, so moving it must not turn it into a box with a place.
  EXPECT_TRUE(Bounds().Transformed(moved).Empty());
}

}  // namespace
}  // namespace Corvendale::Engine
