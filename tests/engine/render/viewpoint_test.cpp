#include "engine/render/viewpoint.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Corvendale::Engine {
namespace {

constexpr float kNear = 0.1F;
constexpr float kFar = 1000;

Mat4 ViewFrom(const Vec3& eye, float yawDeg) {
  return FieldOfView::Centred(90, 1).Projection(kNear, kFar) * WorldToPose({eye, Euler(0, yawDeg, 0)});
}

// A sphere is seen if any view may see part of it, and seen whole only if one view holds all of it.
TEST(ViewpointTest, SeesPartOrAllOfASphere) {
  const std::vector<Mat4> ahead{ViewFrom(kZero, 0)};
  // The second looks to the right, and the two views meet at 45°.
  const std::vector<Mat4> aheadAndRight{ViewFrom(kZero, 0), ViewFrom(kZero, 90)};
  struct Case {
    std::string name;
    const std::vector<Mat4>& views;
    Vec3 centre;
    float radius;
    bool seen;
    bool whole;
  };
  const std::vector<Case> cases{
      {"straight ahead", ahead, {0, 0, 10}, 1, true, true},
      {"on the edge", ahead, {10, 0, 10}, 1, true, false},
      {"just outside the edge", ahead, {11, 0, 10}, 1, true, false},
      {"well outside the edge", ahead, {20, 0, 10}, 1, false, false},
      {"behind", ahead, {0, 0, -10}, 1, false, false},
      {"around the eye", ahead, {0, 0, 1}, 5, true, false},
      {"past the far end", ahead, {0, 0, kFar + 10}, 1, false, false},
      {"across the far end", ahead, {0, 0, kFar}, 1, true, false},
      {"in the second view", aheadAndRight, {10, 0, 0}, 1, true, true},
      {"where the two views meet", aheadAndRight, {10, 0, 10}, 1, true, false},
      {"behind both", aheadAndRight, {-10, 0, -10}, 1, false, false},
  };
  for (const Case& test : cases) {
    const Viewpoint view(kZero, test.views, 100);
    EXPECT_EQ(view.Sees(test.centre, test.radius), test.seen) << test.name;
    EXPECT_EQ(view.SeesWhole(test.centre, test.radius), test.whole) << test.name;
  }
}

}  // namespace
}  // namespace Corvendale::Engine
