/*
 * Checks three small helpers for scenes: turning an attitude into a rotation, measuring a polyline
 * and finding a settings asset that must exist exactly once.
 */
#include "core/records/record.h"
#include "engine/assets/settings_asset.h"
#include "engine/render/polyline.h"
#include "services/motion_vectors.h"
#include "tests/engine/support/scene_test.h"
#include "tests/support/log_capture.h"

namespace Corvendale {
namespace {

using namespace Engine;
using Testing::IsNear;

TEST(MotionVectors, AnAttitudeTurnsTheModelAsTheAircraftTurns) {
  // IsNear allows for the rounding of the rotation. The first angle turns forward to the right,
  // the second turns it up, and the third turns right downwards.
  EXPECT_THAT(ToQuaternion(Attitude(90, 0, 0)) * kForward, IsNear(kRight));
  EXPECT_THAT(ToQuaternion(Attitude(0, 90, 0)) * kForward, IsNear(kUp));
  EXPECT_THAT(ToQuaternion(Attitude(0, 0, 90)) * kRight, IsNear(kDown));
  // The first two angles change places in the vector.
  EXPECT_EQ(ToVector3(Attitude(1, 2, 3)), Vec3(2, 1, 3));
}

TEST(Polyline, KeepsItsPointCountAndMeasuresItsLength) {
  LineRenderer line;
  EXPECT_EQ(Length(line), 0);
  line.points.resize(3);
  // The line keeps its three points, so (9, 9, 9) is dropped. The segments measure 5 and 2.
  SetPoints(line, std::vector<Vec3>{{0, 0, 0}, {3, 4, 0}, {3, 4, 2}, {9, 9, 9}});
  EXPECT_EQ(Length(line), 7);
  // The argument is a number of points, not an index: one point has no length, two give 5, and 9
  // is cut to the three that exist.
  EXPECT_EQ(LengthToPoint(line, 1), 0);
  EXPECT_EQ(LengthToPoint(line, 2), 5);
  EXPECT_EQ(LengthToPoint(line, 9), 7);
}

struct Palette : SettingsAssetSingleton<Palette> {
  int Shades = 0;
  ORVANE_RECORD(Palette, Shades);
};

TEST(SettingsAsset, IsFoundOnlyIfThereIsExactlyOne) {
  const Testing::LogCapture log;
  EXPECT_EQ(Palette::Instance(), nullptr);
  EXPECT_TRUE(log.Contains("No Palette object was found"));
  // Existing is enough to be found, so the place of each declaration among the checks matters.
  const Palette first;
  EXPECT_EQ(Palette::Instance(), &first);
  const Palette second;
  EXPECT_EQ(Palette::Instance(), nullptr);
  EXPECT_TRUE(log.Contains("More than one Palette object was found"));
}

}  // namespace
}  // namespace Corvendale
