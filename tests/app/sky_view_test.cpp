#include <chrono>

#include <gtest/gtest.h>

#include "mapkit/globe/tileset.h"
#include "services/events/view_events.h"
#include "services/services.h"
#include "tests/app/support/busy_skies.h"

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

}  // namespace
}  // namespace Corvendale::Testing
