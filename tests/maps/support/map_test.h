#pragma once

#include "core/records/mission.h"
#include "mapkit/demo_area.h"
#include "maps/scene/flat_maps_scene.h"
#include "tests/engine/support/user_test.h"
#include "tests/services/support/services_test.h"

namespace Corvendale::Testing {

// The flat maps on an otherwise empty stage, over the demo area, and a user who stands at the origin. Nothing has
// started until the first frame, so a test can change the settings and add its own content first.
class MapTest : public ServicesTest {
 public:
  static constexpr Location kOrigin{MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude};

  MapTest();

  // Metres east and north of the origin.
  static Location At(double east, double north);
  static void Switch(UIComponentVisibilityTarget target, bool on);
  // One that is ready to run.
  static void SetMission(std::vector<LocationAlt> waypoints, MissionState state = MissionState::ReadyToRun);

  // Announces the origin and runs until the small map exists; its tiles may still be loading.
  void StartMaps();
  // Runs until it has been levelled.
  void OpenBigMap();
  Engine::Vec3 InFrame(const Engine::Object& object) const;

  TestUser user{*this};
  const Ui::Stage stage;
  const Maps::MapPlaces places;
  MapKit::TileMap& tiles = places.front.Tiles();
};

testing::Matcher<Location> IsNearLocation(const Location& expected, double toleranceDeg = 1e-6);

}  // namespace Corvendale::Testing
