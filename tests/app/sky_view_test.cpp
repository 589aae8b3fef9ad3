#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "engine/input/simulator.h"
#include "engine/physics/physics.h"
#include "engine/render/render_node.h"
#include "mapkit/globe/tileset.h"
#include "panels/pointing/display_pointer_manager.h"
#include "services/events/view_events.h"
#include "services/services.h"
#include "tests/app/support/busy_skies.h"
#include "traffic/distance/position_line.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Testing {
namespace {

using namespace Engine;

// The life-size terrain, which stands in for the real surroundings in the sky view.
MapKit::Tileset& Terrain(WholeApplication& application) {
  for (MapKit::Tileset* tileset : application.Scene().Root().AllInChildren<MapKit::Tileset>()) {
    if (tileset->tileLayer == Layers::GeneratedTerrain) return *tileset;
  }
  throw std::logic_error("There is no life-size terrain");
}

std::ptrdiff_t ShownTiles(const MapKit::Tileset& terrain) {
  return std::ranges::count_if(terrain.Owner().Children(), &Object::IsActiveInHierarchy);
}

// Runs frames until the terrain has all that its view needs, for at most a minute of real time, which its files take
// to read and decode.
bool Settle(WholeApplication& application, const MapKit::Tileset& terrain) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < until) {
    application.RunFrames(1);
    if (terrain.LoadProgress() == 100 && terrain.Owner().ChildCount() > 1) return true;
  }
  return false;
}

// Its tiles come in one a frame, so that a start from nothing as the view opens would show the coarse ones, smeared
// across the ground, for seconds. They come in while the normal view shows the real surroundings instead, hidden, and
// the sky view opens on the ground in the detail that it keeps.
TEST(SkyView, OpensOnTheGroundInFullDetail) {
  PlayingDemo demo;
  WholeApplication& application = demo.Application();
  MapKit::Tileset& terrain = Terrain(application);
  ASSERT_TRUE(Settle(application, terrain)) << "the terrain did not load in the normal view";
  EXPECT_EQ(ShownTiles(terrain), 0) << "the terrain shows over the real surroundings";

  Services::Send(ViewModeChangeEvent(ViewMode::Sky));
  application.RunFrames(2);
  const std::ptrdiff_t atOnce = ShownTiles(terrain);
  ASSERT_TRUE(Settle(application, terrain));
  const std::ptrdiff_t settled = ShownTiles(terrain);
  EXPECT_GE(atOnce, settled * 9 / 10) << atOnce << " tiles at once, " << settled << " in the end";

  Services::Send(ViewModeChangeEvent(ViewMode::Normal));
  application.RunFrames(2);
  EXPECT_EQ(ShownTiles(terrain), 0);
}

// The sign where the middle of the drone's camera meets the ground shows through whatever stands before it in the
// world, but not through the screen of the drone's video, which would then carry a crosshair where its picture has
// none. The camera's aim sweeps across the ground behind the screen, as the drone's flight takes it there, and out.
TEST(SkyView, TheCameraCrosshairGivesWayToTheScreenThatStandsBeforeIt) {
  PlayingDemo demo(false);
  WholeApplication& application = demo.Application();
  Services::Send(ViewModeChangeEvent(ViewMode::Sky));
  application.User().PlaceHead({0, 1.7F, 0}, 0, 0);
  application.RunFrames(WholeApplication::kFramesPerSecond);
  const Object& root = application.Scene().Root();
  Object& lens = *root.Find("Projector camera");
  const LayerMask ground = root.Find("Display pointer")->Get<Panels::DisplayPointerManager>()->maskMap;
  const Object& sign = *root.Find("Camera crosshair")->Find("Sign");
  const Object& screen = *root.Find("Sky video")->Find("Video area");
  const Object& head = Head();
  const auto screenSeen = Ui::Seen(head, screen);
  ASSERT_TRUE(screenSeen);
  const Vec2 middle = (screenSeen->min + screenSeen->max) / 2.0F;
  const Vec2 size = screenSeen->max - screenSeen->min;

  // From well left of the screen to well right of it, along its middle, a step each frame, and then held there.
  constexpr int kSteps = 90;
  int behind = 0;
  int shownBehind = 0;
  for (int step = 0; step <= kSteps + WholeApplication::kFramesPerSecond; ++step) {
    const float across = -1 + 2.0F * static_cast<float>(std::min(step, kSteps)) / kSteps;
    const Vec3 way = head.TransformDirection(glm::normalize(Vec3(middle + Vec2(across * size.x, 0), 1)));
    if (const auto hit = Raycast({head.Position(), way}, ground))
      lens.SetRotation(LookRotation(hit->point - lens.Position()));
    application.RunFrames(1);
    const auto seen = Ui::Seen(head, sign);
    const auto picture = Ui::Seen(head, screen);
    ASSERT_TRUE(picture.has_value());
    if (!seen || !seen->Intersects(*picture)) continue;
    ++behind;
    if (GroupAlpha(sign) >= 0.5F) ++shownBehind;
  }
  EXPECT_GT(behind, 10);
  EXPECT_EQ(shownBehind, 0) << "of " << behind << " frames behind the screen";
  // Clear of it again, it shows.
  EXPECT_EQ(GroupAlpha(sign), 1);
  EXPECT_TRUE(sign.IsActiveInHierarchy());
}

// The crosshair marks the ground where the drone's camera looks and cannot move aside, but a range arc's label can,
// along its arc: aimed at the ground where a label stands, the camera has the label give way, so that it covers no part
// of the crosshair, nor the crosshair any part of it.
TEST(SkyView, ARangeArcsLabelLeavesTheCameraCrosshair) {
  PlayingDemo demo(false);
  WholeApplication& application = demo.Application();
  Services::Send(ViewModeChangeEvent(ViewMode::Sky));
  application.User().PlaceHead({0, 1.7F, 0}, 0, 0);
  const Object& root = application.Scene().Root();
  Object& lens = *root.Find("Projector camera");
  const LayerMask ground = root.Find("Display pointer")->Get<Panels::DisplayPointerManager>()->maskMap;
  const Object& sign = *root.Find("Camera crosshair")->Find("Sign");
  const Object& head = Head();
  const auto& arcs = *root.AllInChildren<Traffic::ArcLabelsClearOfPanels>().front();
  const auto isShown = [](const Object& pill) {
    return pill.IsActiveInHierarchy() && pill.Get<AlphaGroup>()->alpha > 0;
  };

  // As the drone takes off, the arcs around it come in, with their labels.
  const Object* pill = nullptr;
  for (int frame = 0; frame < 20 * WholeApplication::kFramesPerSecond && pill == nullptr; ++frame) {
    application.RunFrames(1);
    for (const Traffic::ArcLabelsClearOfPanels::Label& label : arcs.labels) {
      if (isShown(*label.pill) && Ui::Seen(head, *label.pill)) pill = label.pill.Get();
    }
  }
  ASSERT_NE(pill, nullptr) << "no range arc's label came into view";
  const auto seen = Ui::Seen(head, *pill);
  ASSERT_TRUE(seen);
  const Vec3 way = head.TransformDirection(glm::normalize(Vec3((seen->min + seen->max) / 2.0F, 1)));
  const auto aim = Raycast({head.Position(), way}, ground);
  ASSERT_TRUE(aim) << "the label stands over no ground";

  // The camera held on that spot for a second, as the drone flies on.
  int together = 0;
  int covered = 0;
  for (int frame = 0; frame < WholeApplication::kFramesPerSecond; ++frame) {
    lens.SetRotation(LookRotation(aim->point - lens.Position()));
    application.RunFrames(1);
    const auto crosshair = Ui::Seen(head, sign);
    if (!crosshair || GroupAlpha(sign) < 0.5F) continue;
    ++together;
    const auto label = Ui::Seen(head, *pill);
    if (label && isShown(*pill) && label->Intersects(*crosshair)) ++covered;
  }
  EXPECT_GT(together, WholeApplication::kFramesPerSecond / 2);
  EXPECT_EQ(covered, 0) << "of " << together << " frames with the crosshair shown";
}

}  // namespace
}  // namespace Corvendale::Testing
