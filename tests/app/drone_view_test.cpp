#include <gtest/gtest.h>

#include "core/geo/location.h"
#include "core/settings/user_data.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "mapkit/demo_area.h"
#include "tests/app/support/reporting_drone.h"
#include "tests/app/support/whole_application.h"
#include "tests/engine/support/pixels.h"

namespace Corvendale::Testing {
namespace {

using namespace Engine;

constexpr Location kTakeOff{MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude};
constexpr int kFramesPerSecond = WholeApplication::kFramesPerSecond;

// Of the pixels inside a graphic's rectangle on the picture, those that differ between the two by more than a fifth.
int ChangedWithin(const Bitmap& one, const Bitmap& other, const Graphic& graphic) {
  const Camera& camera = Camera::Main();
  Vec2 low(std::numeric_limits<float>::max());
  Vec2 high(std::numeric_limits<float>::lowest());
  for (const Vec2& corner : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
    const Vec3 world = graphic.Owner().TransformPoint(Vec3(graphic.Centre() + corner * graphic.size / 2.0F, 0));
    const Vec3 viewport = camera.WorldToViewport(world);
    const Vec2 pixel(viewport.x * static_cast<float>(one.width), (1 - viewport.y) * static_cast<float>(one.height));
    low = glm::min(low, pixel);
    high = glm::max(high, pixel);
  }
  constexpr int kLeast = 255 / 5;
  int count = 0;
  // Inside its edge, which is smoothed over what lies around it.
  for (int y = static_cast<int>(low.y) + 2; y < static_cast<int>(high.y) - 1; ++y) {
    for (int x = static_cast<int>(low.x) + 2; x < static_cast<int>(high.x) - 1; ++x) {
      const Pixel a = one.At(x, y);
      const Pixel b = other.At(x, y);
      count += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > kLeast;
    }
  }
  return count;
}

// A drone far out stands small in its brackets, and the tag of its distance under it lies across the lower sight
// line: the tag is drawn over the line, so that its figures read whole.
TEST(DroneView, AFarDronesDistanceReadsOverItsSightLine) {
  UserDataFile::Update([](UserData& data) {
    data.IsEulaAccepted = true;
    data.AutoSelectActivity = "Flight";
  });
  WholeApplication application;
  ReportingDrone drone;
  Wire::VehicleTelemetry& telemetry = drone.Telemetry();
  telemetry.set_home_latitude(kTakeOff.Latitude);
  telemetry.set_home_longitude(kTakeOff.Longitude);
  telemetry.set_altitude_agl(4);
  telemetry.set_heading_deg(0);
  // It waits at the take-off point until the origin has settled there, then reports itself 500 m north.
  const auto fly = [&](const Location& place, int seconds) {
    application.RunFrames(seconds * kFramesPerSecond, [&](std::size_t frame) { drone.ReportFrom(place, frame); });
  };
  fly(kTakeOff, 3);
  fly(LocationCartesian(0, 500, kTakeOff.ToMercator()).ToLocation(), 5);

  Object* line = application.Scene().Root().Find("Drone position line");
  ASSERT_NE(line, nullptr);
  Object* holder = line->Find("Distance holder");
  ASSERT_NE(holder, nullptr);
  const Shape* tag = holder->GetInChildren<Shape>();
  ASSERT_NE(tag, nullptr);
  ASSERT_TRUE(tag->IsShown());
  // The brackets' lines, whose last strip is the lower sight line.
  std::vector<LineRenderer*> brackets;
  for (LineRenderer* line : application.Scene().Root().AllInChildren<LineRenderer>()) {
    if (line->Owner().Name() == "Brackets" && line->Owner().IsActiveInHierarchy()) brackets.push_back(line);
  }
  ASSERT_FALSE(brackets.empty());

  const Bitmap withLine = application.DrawAgain();
  for (LineRenderer* line : brackets) {
    ASSERT_GE(line->strips.size(), 2);
    line->strips.back().end = line->strips[line->strips.size() - 2].end;
  }
  const Bitmap withoutLine = application.DrawAgain();
  // The line does show where it does not cross the tag.
  EXPECT_GT(CountDiffering(withLine, withoutLine), 3);
  EXPECT_LE(ChangedWithin(withLine, withoutLine, *tag), 2);
}

}  // namespace
}  // namespace Corvendale::Testing
