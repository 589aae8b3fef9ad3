/*
 * Builds the flat maps for the map tests and gives them shorthands for sending the events that
 * drive those maps. The mission provider registered here repeats the last mission set to whoever
 * subscribes later. StartMaps has to come before anything that needs tiles, and OpenBigMap expects
 * a map that has started.
 */
#include "tests/maps/support/map_test.h"

#include "services/events/calibration_events.h"
#include "telemetry/providers/mission_provider.h"

namespace Corvendale::Testing {

namespace {

// Announces only the missions that a test sets.
class SetMissions : public Telemetry::IMissionProvider {
  Subscription OnMission(Callback callback) override {
    // A late subscriber hears the current mission at once; without this, a mission set before the
    // maps are built would be lost to them.
    if (current) callback(*current);
    return announced.Subscribe(std::move(callback));
  }
  // emplace returns the stored mission, so subscribers are handed a reference to the kept copy.
  void SetCurrentMission(Mission mission) override { announced.Send(current.emplace(std::move(mission))); }

  std::optional<Mission> current;
  Signal<const Mission&> announced;
};

}  // namespace

MapTest::MapTest() : stage(Ui::BuildStage(scene.Root())), places(Maps::BuildFlatMaps(stage)) {
  services->Add<Telemetry::IMissionProvider>(std::make_shared<SetMissions>());
  // Eyes at 1.7 m above the origin, with both angles at zero.
  user.PlaceHead({0, 1.7F, 0}, 0, 0);
}

Location MapTest::At(double east, double north) {
  return LocationCartesian(east, north, kOrigin.ToMercator()).ToLocation();
}

void MapTest::Switch(UIComponentVisibilityTarget target, bool on) {
  Services::Send(UIComponentVisibilityEvent(target, on));
}

void MapTest::SetMission(std::vector<LocationAlt> waypoints, MissionState state) {
  Services::Get<Telemetry::IMissionProvider>().SetCurrentMission({.Waypoints = std::move(waypoints), .State = state});
}

void MapTest::StartMaps() {
  // Two frames come first, so that the map's components are running when the origin is announced.
  RunFrames(2);
  Services::Send(OriginLocationEvent(kOrigin));
  ASSERT_TRUE(RunUntil([this] { return tiles.IsCreated(); }));
  RunFor(1s);  // for the belt to settle
}

void MapTest::OpenBigMap() {
  Services::Send(BigMapSourceEvent(BigMapSource::Source1));
  Switch(UIComponentVisibilityTarget::BigMapMode, true);
  // Tiles load in real time, so this wait cannot run on test frames alone as the next one does.
  ASSERT_TRUE(RunInRealTimeUntil([this] { return tiles.AreTilesFinished(); }));
  ASSERT_TRUE(RunUntil([] { return !Services::CurrentEventValue<BigMapAdjustmentEvent>().IsAdjusting; }));
  RunFor(1s);
}

Engine::Vec3 MapTest::InFrame(const Engine::Object& object) const {
  return places.front.Frame().InverseTransformPoint(object.Position());
}

// Compares latitude and longitude alone, each within the tolerance in degrees.
testing::Matcher<Location> IsNearLocation(const Location& expected, double toleranceDeg) {
  return testing::AllOf(
      testing::Field("Latitude", &Location::Latitude, testing::DoubleNear(expected.Latitude, toleranceDeg)),
      testing::Field("Longitude", &Location::Longitude, testing::DoubleNear(expected.Longitude, toleranceDeg)));
}

}  // namespace Corvendale::Testing
