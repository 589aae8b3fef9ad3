/*
 * Checks the visualisers of drones, pilots, homes and missions from end to end: telemetry and
 * service events go in, and the tests read back scene objects, panel texts, lines and published
 * events. MarkerSystemsTest leaves building to the test, which can so choose the marker system and
 * send telemetry beforehand, while VisualisersTest builds the newer system and starts both maps
 * before the test body. Positions on the small map are made with Under and read with InFrame, both
 * in the map's own frame. At the end the log must hold no "[E]" entry.
 */
#include "core/settings/user_data.h"
#include "engine/display/display.h"
#include "engine/display/frame_renderer.h"
#include "engine/host/open_display.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/text/shown_texts.h"
#include "engine/widgets/layout.h"
#include "hud/indicator/detachable_panel.h"
#include "hud/indicator/elements.h"
#include "hud/instruments/gauges.h"
#include "maps/markers/location_markers.h"
#include "maps/scene/visualisers_scene.h"
#include "maps/visualisers/drone_visualisers.h"
#include "maps/visualisers/entity_collections.h"
#include "maps/visualisers/mission_visualiser.h"
#include "services/events/application_events.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "services/events/drone_events.h"
#include "services/events/status_events.h"
#include "telemetry/providers/mission_provider.h"
#include "tests/maps/support/map_test.h"
#include "tests/support/log_capture.h"
#include "video/routing/routing_service.h"

namespace Corvendale::Maps {
namespace {

using namespace Engine;
using namespace Testing;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using Target = UIComponentVisibilityTarget;

constexpr Uuid kFirst{1, 1};
constexpr Uuid kSecond{2, 2};
constexpr Uuid kPilot{3, 3};
constexpr Uuid kOtherPilot{4, 4};
// The mission has an id of its own, while Plan gives it kFirst as its vehicle. Its visualiser is
// looked up by this id but withdrawn by the vehicle's.
constexpr Uuid kMission{5, 5};

// Stands in for a drone's distance lines.
struct Lines : Component, IDistancelineIndicator {
  // Keeps the id alone, so that a test can see which drone the component was bound to.
  void Initialise(const Uuid& drone, MapSurface& /*map*/) override { id = drone; }
  Uuid id;
};

class MarkerSystemsTest : public MapTest {
 public:
  // The setting is written before the visualisers are built, since it decides which marker system
  // they belong to. The extension gives the front map's drones their Lines.
  void Build(bool newSystem) {
    UserDataFile::Update([newSystem](UserData& data) { data.ExperimentalNewMarkerSystemUsed = newSystem; });
    services->Add(std::make_shared<Video::VideoRoutingService>());
    BuildVisualisers(stage, places);
    ExtendDroneVisualisers(places.front, [](Object& drone) { drone.Add<Lines>(); });
  }
  // StartMaps waits for the small map alone; the world-size map has tiles of its own to wait for.
  void StartBothMaps() {
    StartMaps();
    ASSERT_TRUE(RunUntil([this] { return places.worldSize.Tiles().IsCreated(); }));
  }

  // Makes the drone known without a location, height or flight state, for tests that need one of
  // these missing.
  void Announce(const Uuid& id) { telemetry.SendEntity(Vehicle2Entity(id, 1, "Kestrel", "", false, {})); }
  // Sends a full report, announcement included, so it serves for a new drone and for a later move
  // alike. The height counts from the floor: 40 m over a floor at -2 stands at 38.
  void Fly(const Uuid& id, const Location& location, double height = 0) {
    Announce(id);
    telemetry.Send<DroneLocation>(location, id);
    telemetry.Send<AltitudeAgl>(height, id);
    telemetry.Send<IsFlying>(true, id);
  }
  void Stand(const Uuid& pilot, const Location& location) {
    telemetry.SendEntity(RCEntity(pilot, 1));
    telemetry.Send<RcLocation>(location, pilot);
  }
  // The mission id stays the same, so a second call changes the mission rather than adding one,
  // and an empty list leaves a mission without waypoints.
  static void Plan(const std::vector<Location>& places) {
    Mission mission{.MissionId = kMission, .VehicleId = kFirst, .State = MissionState::Running};
    for (const Location& place : places) mission.Waypoints.push_back({place, 50, AltitudeMode::AboveGroundLevel});
    Services::Get<Telemetry::IMissionProvider>().SetCurrentMission(mission);
  }

  template <class T>
  std::vector<T*> All() const {
    // Searches the whole scene, so a base type such as EntityVisualiser finds those on the small
    // map and in the world together. The pointers last only as long as the objects do.
    return scene.Root().AllInChildren<T>();
  }
  template <class T>
  T& Of(const Uuid& id) const {
    // One id can have several visualisers, such as a drone's and its home's on either map, so the
    // type picks among them. A missing one throws, which fails the test instead of handing out a
    // null reference.
    for (T* visualiser : All<T>()) {
      if (visualiser->Id() == id) return *visualiser;
    }
    throw std::runtime_error("No such visualiser");
  }
  // The place that lies at this point of the map's frame.
  Location Under(float x, float z) const {
    // Worked out at the moment of the call: after a later zoom the location is the same but
    // appears elsewhere in the frame.
    return places.front.WorldToGeo(places.front.Frame().TransformPoint({x, 0, z}));
  }

  void TearDown() override {
    // Shutting down first lets the check cover what is logged on the way out, too.
    MapTest::TearDown();
    EXPECT_FALSE(log.Contains("[E]"));
  }

  LogCapture log;
};

class VisualisersTest : public MarkerSystemsTest {
 public:
  VisualisersTest() {
    Build(true);
    StartBothMaps();
  }

  SmallMapDroneEntityVisualiser& OnMap(const Uuid& id) const { return Of<SmallMapDroneEntityVisualiser>(id); }
  WorldSizeDroneEntityVisualiser& InWorld(const Uuid& id) const { return Of<WorldSizeDroneEntityVisualiser>(id); }
  bool ShowsPanel(const Uuid& id) const { return OnMap(id).infoManager->panel->IsActiveInHierarchy(); }

  // The ends of the route's shown lines along the frame's x axis, in hundredths.
  std::vector<long> RouteEnds() const {
    std::vector<long> ends;
    // A shown leg adds its two ends in order, so a leg from 0 to 0.25 in the frame adds 0 and 25.
    for (const LineRenderer* line : Of<SmallMapMissionVisualiser>(kMission).Owner().AllInChildren<LineRenderer>()) {
      if (line->Owner().Name() != "Line" || !line->IsActiveAndEnabled()) continue;
      for (const Vec3& point : line->points) {
        ends.push_back(std::lround(100 * places.front.Frame().InverseTransformPoint(point).x));
      }
    }
    return ends;
  }
  std::vector<std::string> ShownWaypoints() const {
    std::vector<std::string> shown;
    for (const auto* waypoint : All<MissionWaypointVisual>()) {
      if (!waypoint->Owner().IsActiveInHierarchy()) continue;
      // A waypoint without a number indicator counts as "icon".
      shown.push_back(waypoint->numberIndicator ? waypoint->numberIndicator->Get() : "icon");
    }
    return shown;
  }
};

// With the setting off, the newer system must neither announce nor create a visualiser, and the
// drone gets one older marker.
TEST_F(MarkerSystemsTest, TheOlderSystemStandsAloneByDefault) {
  Build(false);
  StartBothMaps();
  Fly(kFirst, kOrigin);
  Plan({kOrigin});
  RunFrames(2);
  EXPECT_THAT(events.All<EntityVisualiserSpawnEvent>(), IsEmpty());
  EXPECT_THAT(All<EntityVisualiser>(), IsEmpty());
  EXPECT_EQ(All<DroneLocationMarker>().size(), 1);
}

TEST_F(MarkerSystemsTest, WhatIsKnownEarlyShowsOnceThereIsAMapAndALocation) {
  // Both drones are announced before the visualisers exist, the second without a location. The
  // first has to wait for a map, and the second stays hidden even when there is one.
  Fly(kFirst, At(10, 0));
  Announce(kSecond);
  Build(true);
  RunFrames(3);
  EXPECT_THAT(All<DroneLocationMarker>(), IsEmpty());
  const auto& first = Of<SmallMapDroneEntityVisualiser>(kFirst);
  EXPECT_FALSE(first.marker->IsActiveSelf() || first.pointer->Owner().IsActiveSelf());

  // The reference to the first visualiser is kept across the start, so the same object must come
  // to show.
  StartBothMaps();
  EXPECT_TRUE(first.marker->IsActiveInHierarchy());
  const auto& second = Of<SmallMapDroneEntityVisualiser>(kSecond);
  EXPECT_FALSE(second.marker->IsActiveSelf() || second.pointer->Owner().IsActiveSelf());
  EXPECT_FALSE(Of<WorldSizeDroneEntityVisualiser>(kSecond).droneHolder->IsActiveSelf());
}

// A drone's location heard late in a frame, as from a routine that resumes after the visualisers' updates, with the
// map's ground 5 m above the floor: its sign in the world shows first where its update has placed it, at its height
// over the floor, and a later location never takes it for a frame to its height over the ground. Nor does the map,
// settling late in a frame on the terrain 12 m lower, take it down for that frame.
TEST_F(VisualisersTest, ADroneHeardLateInAFrameStaysAtItsHeight) {
  Services::Send(FloorLevelEvent(-2));
  Object& map = places.worldSize.Frame();
  // With the floor at -2, the map's ground at 3 lies 5 m above it.
  map.SetPosition(WithY(map.Position(), 3));
  Announce(kFirst);
  RunFrames(2);
  const auto& drone = InWorld(kFirst);
  ASSERT_FALSE(drone.droneHolder->IsActiveInHierarchy());
  std::optional<Location> heard;
  std::optional<float> settles;
  // The exchange empties the optional, so each report or settling happens in one frame only, after
  // that frame's updates.
  const Subscription late = scene.On(Phase::LateUpdate, [&] {
    if (heard) Fly(kFirst, *std::exchange(heard, std::nullopt), 40);
    if (settles) map.SetPosition(WithY(map.Position(), *std::exchange(settles, std::nullopt)));
  });
  // A frame in which the sign is still hidden passes, but a visible one must have it at -2 + 40 =
  // 38; measured from the map's ground it would stand at 43. By the end of the three frames it
  // must show.
  const auto expectAtItsHeight = [&](const std::string& when) {
    for (int frame = 0; frame < 3; ++frame) {
      RunFrames();
      if (drone.droneHolder->IsActiveInHierarchy()) {
        EXPECT_NEAR(drone.droneHolder->Position().y, 38, 0.5) << when << ", frame " << frame;
      }
    }
    EXPECT_TRUE(drone.droneHolder->IsActiveInHierarchy()) << when;
  };
  // The first round covers the sign's first appearance, the second a move of a sign that already
  // shows.
  for (const double east : {0.0, 5.0}) {
    heard = At(east, 0);
    expectAtItsHeight(fmt::format("{} m east", east));
  }
  // From 3 down to -9 is the 12 m drop.
  settles = -9;
  expectAtItsHeight("the map settled");
}

TEST_F(VisualisersTest, EachEntityHasItsOwnVisualisersUntilItIsWithdrawn) {
  Fly(kFirst, Under(0.1F, 0), 100);
  Fly(kSecond, Under(0, -0.1F), 20);
  telemetry.Send<IsFlying>(false, kSecond);
  telemetry.Send<DroneAttitude>(Attitude(90, 0, 0), kFirst);
  telemetry.Send<HomeLocation>(Under(0, 0), kFirst);
  // The later home location replaces the first instead of adding another home.
  telemetry.Send<HomeLocation>(Under(-0.1F, 0.1F), kFirst);
  Stand(kPilot, Under(0, 0.05F));
  // Repeated spawn events for a drone that has its visualisers must not add more, even under
  // another type.
  Services::Send(EntityVisualiserSpawnEvent(kFirst, EntityVisualiserType::Drone));
  Services::Send(EntityVisualiserSpawnEvent(kFirst, EntityVisualiserType::Plane));
  RunFrames(2);
  // Two drones, one home and one pilot, each on the small map and in the world, make 8.
  EXPECT_EQ(All<EntityVisualiser>().size(), 8);
  // Signs lie at 0.002 on the map; the 100 m of the flying drone add 0.07. The second drone's 20 m
  // add nothing, as it is not flying.
  EXPECT_THAT(InFrame(*OnMap(kFirst).marker), IsNear({0.1F, 0.072F, 0}));
  EXPECT_NEAR(EulerAngles(OnMap(kFirst).marker->LocalRotation()).y, 90, 0.01);
  EXPECT_THAT(InFrame(*OnMap(kSecond).marker), IsNear({0, 0.002F, -0.1F}));
  EXPECT_THAT(InFrame(Of<SmallMapPilotEntityVisualiser>(kPilot).Owner()), IsNear({0, 0.002F, 0.05F}));
  const Object& home = Of<SmallMapHomeEntityVisualiser>(kFirst).Owner();
  EXPECT_THAT(InFrame(home), IsNear({-0.1F, 0.002F, 0.1F}));
  // Zooming out halves the distance from the centre, from 0.1 to 0.05, without waiting for a
  // frame.
  Services::Send(MapZoomEvent(ZoomState::ZoomOut));
  EXPECT_THAT(InFrame(home), IsNear({-0.05F, 0.002F, 0.05F}));

  // The drone takes its home along, two visualisers each, which leaves 4 of the 8.
  All<DroneEntityCollection>().front()->RemoveEntity(kFirst);
  RunFrames(2);
  EXPECT_EQ(All<EntityVisualiser>().size(), 4);
  // A report for the withdrawn drone must pass without an error in the log, which TearDown checks.
  telemetry.Send<DroneLocation>(kOrigin, kFirst);
}

TEST_F(VisualisersTest, OffTheMapADroneGivesWayToAPointer) {
  // The map reaches 0.25 from its centre, so the drone at 0.3 is outside, and its pointer is held
  // at 0.25 in the same direction.
  Fly(kFirst, Under(0.3F, 0));
  telemetry.Send<HomeLocation>(Under(0, 0), kFirst);
  Services::Send(EntityInfoVisibilityEvent(kFirst, true));
  RunFrames(2);
  const auto& drone = OnMap(kFirst);
  const Lines& lines = *drone.Owner().Get<Lines>();
  EXPECT_FALSE(drone.marker->IsActiveSelf() || ShowsPanel(kFirst) || lines.IsDroneOnMap);
  EXPECT_TRUE(drone.pointer->Owner().IsActiveSelf() && lines.IsHomeOnMap && lines.id == kFirst);
  EXPECT_THAT(InFrame(drone.pointer->Owner()), IsNear({0.25F, 0.002F, 0}));
  // A drone that is off the map cannot take the focus from there.
  drone.infoManager->SendFocus();
  EXPECT_THAT(events.All<DroneFocusEvent>(), IsEmpty());

  // A globe leaves the flat map small.
  Services::Send(BigMapSourceEvent(BigMapSource::Source2));
  Switch(Target::BigMapMode, true);
  RunFor(1s);
  EXPECT_FALSE(drone.marker->IsActiveSelf());
  // The opened map covers more ground, so the same drone now lies on it, and the panel asked for
  // earlier appears without a new request.
  OpenBigMap();
  EXPECT_TRUE(drone.marker->IsActiveSelf() && ShowsPanel(kFirst) && lines.IsDroneOnMap);
  EXPECT_FALSE(drone.pointer->Owner().IsActiveSelf());

  // Hiding the map panel must not bring the pointer back in place of the marker, and it leaves the
  // home in the world alone.
  Switch(Target::ToggleMapPanel, false);
  EXPECT_FALSE(drone.marker->IsActiveSelf() || drone.pointer->Owner().IsActiveSelf());
  EXPECT_TRUE(Of<WorldSizeHomeEntityVisualiser>(kFirst).model->IsActiveInHierarchy());
}

// A head turned by 30° with true north at 10° gives a heading of 20°. In the world the pilot takes
// it at once, but the marker on the map stays at 0 until this very pilot is focused; focus on
// another one does not count.
TEST_F(VisualisersTest, APilotTurnsWithTheHeadOnceFocused) {
  Stand(kPilot, kOrigin);
  Services::Send(TrueNorthDegEvent(10));
  user.PlaceHead({0, 1.7F, 0}, 30, 0);
  Services::Send(PilotFocusEvent(kOtherPilot));
  RunFrames(3);
  const Object& marker = *Of<SmallMapPilotEntityVisualiser>(kPilot).marker;
  EXPECT_NEAR(EulerAngles(marker.LocalRotation()).y, 0, 0.01);
  EXPECT_NEAR(EulerAngles(Of<WorldSizePilotEntityVisualiser>(kPilot).Owner().LocalRotation()).y, 20, 0.01);
  Services::Send(PilotFocusEvent(kPilot));
  RunFrames();
  EXPECT_NEAR(EulerAngles(marker.LocalRotation()).y, 20, 0.01);
}

TEST_F(VisualisersTest, InTheWorldThePredictionShowsWhileTheFiltersHaveOne) {
  Services::Send(FloorLevelEvent(-2));
  double east = 300;
  // Starts at the expected height, so it changes only if the drone sinks below that.
  float lowestSmoothed = 38;
  const auto run = [&](int frames, PositionSource source) {
    const Object& map = places.worldSize.Frame();
    for (int frame = 0; frame < frames; ++frame) {
      const float mapHeight = map.Position().y;
      RunFrames();
      // A map that moves after the drone was placed carries it for that one frame.
      if (source == PositionSource::Smoothed && map.Position().y == mapHeight)
        lowestSmoothed = std::min(lowestSmoothed, InWorld(kFirst).droneHolder->Position().y);
    }
  };
  const auto flyEast = [&](PositionSource source) {
    Services::Send(EntityPositionSourceEvent(MapType::Worldsize, source));
    for (int report = 0; report < 60; ++report) {
      // Reports come every 7 frames at 72 frames a second, and at 10 m/s the drone covers about
      // 0.97 m between two of them. The velocity sent below has to agree with this, or the
      // prediction would drift from the reports.
      east += 10 * 7.0 / 72;
      Fly(kFirst, At(east, 0), 40);
      telemetry.Send<DroneVelocity>(Velocity(0, 10, 0), kFirst);
      run(7, source);
    }
    // The offset from the last reported place: positive x means that the drone is shown ahead of
    // it.
    return InWorld(kFirst).droneHolder->Position() - Vec3(east, 0, 0);
  };
  // A lead of 4 m at 10 m/s is 0.4 s of flight. The source None gives the same as Kalman, Direct
  // shows the report itself, and Smoothed lies in between.
  EXPECT_THAT(flyEast(PositionSource::Kalman), IsNear({4, 38, 0}, 0.3F));
  EXPECT_THAT(flyEast(PositionSource::None), IsNear({4, 38, 0}, 0.3F));
  EXPECT_THAT(flyEast(PositionSource::Direct), IsNear({0, 38, 0}, 0.05F));
  EXPECT_THAT(flyEast(PositionSource::Smoothed), IsNear({1.5F, 38, 0}, 0.4F));
  // The visualiser itself stays on the floor; the height is carried by the holder beneath it.
  EXPECT_NEAR(InWorld(kFirst).Owner().Position().y, -2, 1e-3);

  // After four seconds without a report the prediction has run out, and the drone stands at its
  // last reported place.
  run(4 * 72, PositionSource::Smoothed);
  EXPECT_THAT(InWorld(kFirst).droneHolder->Position(), IsNear({east, 38, 0}, 0.05F));
  // Smoothing eases the drone across the ground but keeps its height, even while the map settles onto the terrain.
  EXPECT_GT(lowestSmoothed, 37.95F);
}

TEST_F(VisualisersTest, EachDronesIndicatorShowsThatDronesValuesAndGoesWithIt) {
  Services::Send(ApplicationStateEvent(ApplicationStates::Calibrated));
  Fly(kFirst, At(-20, 50), 23.5);
  Fly(kSecond, At(30, 60), 17.5);
  RunFrames(3);
  telemetry.Send<VehicleBatteryLevel>(0.8F, kFirst);
  telemetry.Send<VehicleBatteryLevel>(0.3F, kSecond);
  // This altitude names neither drone by its id, so 99 must not turn up in a panel.
  Services::Send(DroneAltitudeEvent(1, 99));
  RunFor(3s);

  const auto indicators = All<Hud::DroneIndicator>();
  const auto panels = All<Hud::DroneIndicatorDetachablePanel>();
  ASSERT_EQ(indicators.size(), 2);
  EXPECT_THAT(indicators[0]->Owner().Position(), IsNear({-20, 23.5F, 50}, 0.1F));
  EXPECT_THAT(indicators[1]->Owner().Position(), IsNear({30, 17.5F, 60}, 0.1F));
  // Read without running a frame, so the landing below must reach the panel at once: its height
  // falls to 0.0 while the battery keeps its level.
  const auto readings = [&](std::size_t index) {
    const Object& panel = panels.at(index)->Owner();
    return std::pair(panel.Find("Height")->Get<Text>()->Plain(),
                     panel.GetInChildren<Hud::BatteryIndicatorBar>()->barFillMaskingImage->fillAmount);
  };
  EXPECT_THAT(readings(0), testing::Pair("23.5", 0.8F));
  telemetry.Send<IsFlying>(false, kFirst);
  EXPECT_THAT(readings(0), testing::Pair("0.0", 0.8F));
  EXPECT_THAT(readings(1), testing::Pair("17.5", 0.3F));

  All<DroneEntityCollection>().front()->RemoveEntity(kFirst);
  RunFrames(3);
  // The second drone must keep the very same objects, not get new ones. The first entries now
  // point to destroyed objects and must not be used.
  EXPECT_THAT(All<Hud::DroneIndicator>(), ElementsAre(indicators[1]));
  EXPECT_THAT(All<Hud::DroneIndicatorDetachablePanel>(), ElementsAre(panels[1]));
}

// Drones that fly close together: the first one's panel, which would stand in front of the second one, moves clear of
// that drone's badge and brackets, which show where it is, and the second one's panel of the first one's.
TEST_F(VisualisersTest, ADronesPanelKeepsClearOfAnotherDronesBadgeAndBrackets) {
  Services::Send(ApplicationStateEvent(ApplicationStates::Calibrated));
  Fly(kFirst, At(0, 40), 4);
  Fly(kSecond, At(-12, 45), 4);
  RunFor(3s);

  const Camera& camera = Camera::Main();
  const auto onScreen = [&](const Vec3& point) { return Vec2(camera.WorldToViewport(point)); };
  const auto panels = All<Hud::DroneIndicatorDetachablePanel>();
  const auto indicators = All<Hud::DroneIndicator>();
  ASSERT_EQ(panels.size(), 2);
  ASSERT_EQ(indicators.size(), 2);
  for (std::size_t own = 0; own < 2; ++own) {
    // With two drones, 1 - own is the other one. This relies on indicators and panels being listed
    // in the same order.
    const Hud::DroneIndicator& other = *indicators[1 - own];
    const Uuid otherId = other.id;
    const Vec2 badge = onScreen(InWorld(otherId).Owner().Find("Badge")->Position());
    const Vec2 brackets = onScreen(other.Owner().Position());
    for (const char* name : {"Flight wing", "Payload wing"}) {
      Object& wing = *panels[own]->Owner().Find(name);
      const Vec2 half = wing.Get<Element>()->Size() / 2.0F;
      // Opposite corners, projected to the screen. Taking the minimum and maximum per axis keeps
      // the test right whichever corner lands lower or further left.
      const Vec2 a = onScreen(wing.TransformPoint({-half.x, -half.y, 0}));
      const Vec2 b = onScreen(wing.TransformPoint({half.x, half.y, 0}));
      const auto covers = [&](const Vec2& point) {
        return glm::all(glm::lessThan(glm::min(a, b), point)) && glm::all(glm::lessThan(point, glm::max(a, b)));
      };
      EXPECT_FALSE(covers(badge)) << name << " of panel " << own;
      EXPECT_FALSE(covers(brackets)) << name << " of panel " << own;
    }
  }
}

// Wherever the drone flies, its badge stands clear above its brackets, whose line up from the top would otherwise run
// into the badge as the drone climbs away from the pilot; far off, where the brackets are seen small, it keeps its
// place.
TEST_F(VisualisersTest, ADronesBadgeStandsAboveItsBracketsAtAnyDistance) {
  Services::Send(ApplicationStateEvent(ApplicationStates::Calibrated));
  const Camera& camera = Camera::Main();
  const auto seenHeight = [&](const Vec3& point) { return camera.WorldToViewport(point).y; };
  for (const float ahead : {2.5F, 4.0F, 5.5F, 7.0F, 10.0F, 40.0F, 150.0F}) {
    Fly(kFirst, At(0, ahead), 1.5);
    RunFor(2s);
    const Object& brackets = All<Hud::DroneIndicatorBrackets>().at(0)->Owner();
    const auto& lines = *brackets.Get<LineRenderer>();
    float bracketsTop = std::numeric_limits<float>::lowest();
    // Strips share one list of points, and each ends before its end index: ends of 4 and 10 would
    // mean points 0 to 3 and 4 to 9. So first must move on after each strip. The points are scaled
    // and shifted by their strip before they go to world space.
    std::size_t first = 0;
    for (const LineStrip& strip : lines.strips) {
      for (std::size_t i = first; i < strip.end; ++i) {
        bracketsTop =
            std::max(bracketsTop, seenHeight(brackets.TransformPoint(strip.position + lines.points[i] * strip.scale)));
      }
      first = strip.end;
    }
    const Object& badge = *InWorld(kFirst).Owner().Find("Badge");
    const float radius = badge.Get<Shape>()->size.y / 2;
    // The badge's lowest point is compared with the highest point of the brackets, so touching
    // counts as a failure.
    EXPECT_GT(seenHeight(badge.TransformPoint({0, -radius, 0})), bracketsTop) << ahead << " m ahead";
    // From 40 m on, the badge must sit at its plain height, with no lift left over from the nearer
    // distances flown before.
    if (ahead >= 40) {
      EXPECT_FLOAT_EQ(badge.Parent()->LocalPosition().y, 0.085F) << ahead << " m ahead";
    }
  }
}

TEST_F(VisualisersTest, APinchGivesTheFocusAndOnlyThatModelShowsOutsideTheDemo) {
  Fly(kFirst, Under(0.1F, 0));
  Fly(kSecond, Under(-0.1F, 0));
  RunFrames(3);
  // First kFirst, then kSecond. No model shows until a drone has the focus.
  const auto models = [this] {
    return std::pair(InWorld(kFirst).model->IsActiveInHierarchy(), InWorld(kSecond).model->IsActiveInHierarchy());
  };
  EXPECT_EQ(models(), std::pair(false, false));
  // A pinch works on the map's marker and on the badge in the world alike, and the new focus takes
  // the model from the drone that had it.
  user.PinchAt(OnMap(kFirst).marker->Position());
  EXPECT_EQ(models(), std::pair(true, false));
  user.PinchAt(InWorld(kSecond).Owner().Find("Badge")->Position());
  EXPECT_EQ(models(), std::pair(false, true));
  EXPECT_EQ(events.Last<IndicatorFocusEvent>().Id, kSecond);
  // In the demo the models show whether or not their drone has the focus.
  Services::Send(DemoModeControlEvent(DemoModeState::DemoOnPlay));
  EXPECT_EQ(models(), std::pair(true, true));
}

TEST_F(VisualisersTest, ASecondsGazeFlipsThatDronesPanel) {
  Fly(kFirst, Under(0.1F, 0));
  Fly(kSecond, Under(-0.1F, 0));
  RunFrames(3);
  const Object& ring = *OnMap(kFirst).infoManager->animationRing;
  // The ring shows while the gaze is still short of a second and is gone once the panel has
  // flipped. Looking away for a second lets the next gaze begin from nothing, so 900 ms do not add
  // up with a later one.
  const auto gaze = [&](Duration duration) {
    user.GazeAt(OnMap(kFirst).marker->Position());
    RunFor(duration);
    EXPECT_EQ(ring.IsActiveSelf(), duration < 1s);
    user.GazeAt({0, 5, 1});
    RunFor(1s);
    EXPECT_FALSE(ring.IsActiveSelf());
    return std::pair(ShowsPanel(kFirst), ShowsPanel(kSecond));
  };
  EXPECT_EQ(gaze(900ms), std::pair(false, false));
  // Three seconds flip the panel once, not three times.
  EXPECT_EQ(gaze(3s), std::pair(true, false));
  // Without an id the event hides the open panels and brings them back, but opens no others: the
  // second drone's panel is still hidden at the last check.
  Services::Send(EntityInfoVisibilityEvent(false));
  EXPECT_FALSE(ShowsPanel(kFirst));
  Services::Send(EntityInfoVisibilityEvent(true));
  EXPECT_TRUE(ShowsPanel(kFirst));
  EXPECT_EQ(gaze(1100ms), std::pair(false, false));
}

TEST_F(VisualisersTest, APanelTellsOfItsOwnDroneFromTheFocusedOrLatestPilot) {
  Fly(kFirst, Location(60.2255, 25.13), 12.125);
  Fly(kSecond, At(50, 50), 99);
  Services::Send(EntityInfoVisibilityEvent(kFirst, true));
  const auto text = [this] {
    RunFrames(2);
    return OnMap(kFirst).infoManager->text->Get();
  };
  // No pilot is known yet, so distance and direction are dashes. 12.125 lies exactly between two
  // roundings and is written as 12.12.
  EXPECT_EQ(text(), "Lat: 60.2255\nLon: 25.13\nAltitude: 12.12\nDistance: -\nDirection: -");

  const auto fromDrone = [](double east, double north) {
    return LocationCartesian(east, north, Location(60.2255, 25.13).ToMercator()).ToLocation();
  };
  Stand(kPilot, fromDrone(100, 0));
  // The direction runs from pilot to drone: a pilot 100 m to the east sees it due west, at 270°.
  EXPECT_THAT(text(), HasSubstr("Distance: 100 m\nDirection: 270°"));
  // The drone is 30 m east and 40 m north of this pilot: 50 m away, at atan(30/40), about 37°.
  Stand(kOtherPilot, fromDrone(-30, -40));
  EXPECT_THAT(text(), HasSubstr("Distance: 50 m\nDirection: 37°"));
  // The focused pilot now counts, although the other one reported later.
  Services::Send(PilotFocusEvent(kPilot));
  EXPECT_THAT(text(), HasSubstr("Distance: 100 m"));
  // The drone is a centimetre west of due north, at about 359.97°, which must read as 0° and not
  // as 360°.
  Stand(kPilot, fromDrone(0.01, -20));
  EXPECT_THAT(text(), HasSubstr("Distance: 20 m\nDirection: 0°"));
}

// On the map and in the world alike, the height is not known before the drone reports one, nor from the moment it is
// lost until it reports again, though its last place is still told.
TEST_F(VisualisersTest, APanelShowsNoHeightOfALostDroneUntilItReportsAgain) {
  Announce(kFirst);
  telemetry.Send<DroneLocation>(Location(60.2255, 25.13), kFirst);
  telemetry.Send<IsFlying>(true, kFirst);
  Services::Send(EntityInfoVisibilityEvent(kFirst, true));
  const auto texts = [this] {
    RunFrames(2);
    return std::pair(OnMap(kFirst).infoManager->text->Get(), InWorld(kFirst).infoManager->text->Get());
  };
  // Runs two frames by way of texts, and holds only if the panels on the map and in the world both
  // contain the line.
  const auto reads = [&](const std::string& line) {
    const auto [onMap, inWorld] = texts();
    return onMap.find(line) != std::string::npos && inWorld.find(line) != std::string::npos;
  };
  EXPECT_TRUE(reads("Altitude: -\n")) << texts().first;
  telemetry.Send<AltitudeAgl>(12.125, kFirst);
  EXPECT_TRUE(reads("Altitude: 12.12\n")) << texts().first;
  for (const ConnectionStates lost : {ConnectionStates::Disconnected, ConnectionStates::Unknown}) {
    Services::Send(DroneConnectionStateEvent(lost));
    EXPECT_TRUE(reads("Lat: 60.2255\nLon: 25.13\nAltitude: -\n")) << ToString(lost) << ": " << texts().first;
    // The connection alone does not bring the old height back. The same value sent again does, so
    // what counts is a new report and not a changed number.
    Services::Send(DroneConnectionStateEvent(ConnectionStates::Connected));
    EXPECT_TRUE(reads("Altitude: -\n")) << "nothing new since it was lost, " << ToString(lost);
    telemetry.Send<AltitudeAgl>(12.125, kFirst);
    EXPECT_TRUE(reads("Altitude: 12.12\n")) << ToString(lost) << ": " << texts().first;
  }
}

// Each drone's heading sign on the map points only once that drone has told its heading, and not from the moment the
// drone is lost until it tells one again.
TEST_F(VisualisersTest, ADronesHeadingSignPointsOnlyWhileItsHeadingIsKnown) {
  Announce(kFirst);
  Announce(kSecond);
  for (const Uuid& id : {kFirst, kSecond}) telemetry.Send<DroneLocation>(Location(60.2255, 25.13), id);
  RunFrames(2);
  const auto pointing = [this] {
    RunFrames();
    return std::pair(OnMap(kFirst).heading->IsKnown(), OnMap(kSecond).heading->IsKnown());
  };
  EXPECT_EQ(pointing(), std::pair(false, false));
  telemetry.Send<DroneAttitude>(Attitude(90, 0, 0), kFirst);
  EXPECT_EQ(pointing(), std::pair(true, false));
  // The event names no drone, so both headings are forgotten; afterwards each drone has to report
  // for itself, and the second one's heading does not revive the first's.
  Services::Send(DroneConnectionStateEvent(ConnectionStates::Disconnected));
  EXPECT_EQ(pointing(), std::pair(false, false));
  Services::Send(DroneConnectionStateEvent(ConnectionStates::Connected));
  EXPECT_EQ(pointing(), std::pair(false, false)) << "nothing new since it was lost";
  telemetry.Send<DroneAttitude>(Attitude(90, 0, 0), kSecond);
  EXPECT_EQ(pointing(), std::pair(false, true));
}

TEST_F(VisualisersTest, EachLegOfAMissionIsCutOrHiddenByItself) {
  Switch(Target::MissionWaypoints, true);
  // With the map's edge at 0.25, the first leg shows whole, the second is cut at 25, the third
  // crosses the map from 25 to -25 though both its ends are outside, and the last is hidden. Of
  // the waypoints, the two within the edge show.
  Plan({Under(0, 0), Under(0.1F, 0), Under(0.4F, 0), Under(-0.4F, 0), Under(-0.5F, 0)});
  RunFrames(3);
  EXPECT_THAT(ShownWaypoints(), ElementsAre("icon", "1"));
  EXPECT_THAT(RouteEnds(), ElementsAre(0, 10, 10, 25, 25, -25));

  Switch(Target::MissionWaypoints, false);
  RunFrames();
  EXPECT_THAT(ShownWaypoints(), IsEmpty());
  // The switch hides the waypoints but leaves the route.
  EXPECT_THAT(RouteEnds(), Not(IsEmpty()));
  Switch(Target::ToggleMapPanel, false);
  Switch(Target::ToggleMapPanel, true);
  RunFrames();
  // Showing the panel again must not bring back the hidden fourth leg, which would make 8 ends.
  EXPECT_EQ(RouteEnds().size(), 6);
}

TEST_F(VisualisersTest, AChangedMissionIsRebuiltAndGoesWithItsVehicle) {
  Switch(Target::MissionWaypoints, true);
  Plan({Under(0, 0), Under(0.05F, 0), Under(0.1F, 0), Under(0.2F, 0)});
  RunFrames(2);
  // The first and last waypoints are icons, and those between are numbered from 1.
  EXPECT_THAT(ShownWaypoints(), ElementsAre("icon", "1", "2", "icon"));
  Plan({Under(-0.1F, 0), Under(0.1F, 0)});
  RunFrames(2);
  EXPECT_THAT(ShownWaypoints(), ElementsAre("icon", "icon"));
  EXPECT_THAT(RouteEnds(), ElementsAre(-10, 10));
  // The change kept the mission's id, so its visualiser was rebuilt in place and announced once.
  EXPECT_EQ(events.All<MissionVisualiserSpawnEvent>().size(), 1);

  Fly(kFirst, kOrigin, 33);
  Services::Send(EntityInfoVisibilityEvent(kMission, true));
  RunFrames(2);
  // The mission's panel tells the height of its vehicle, kFirst.
  EXPECT_THAT(ShownTexts(), Contains(HasSubstr("Altitude: 33")));

  Plan({});
  RunFrames(2);
  // An empty mission shows no waypoints but keeps its visualiser until its own vehicle goes;
  // another vehicle's leaving does not touch it.
  EXPECT_THAT(ShownWaypoints(), IsEmpty());
  All<MissionCollection>().front()->OnVehicleGone(kSecond);
  EXPECT_EQ(All<SmallMapMissionVisualiser>().size(), 1);
  All<MissionCollection>().front()->OnVehicleGone(kFirst);
  RunFrames();
  EXPECT_THAT(All<SmallMapMissionVisualiser>(), IsEmpty());
}

}  // namespace
}  // namespace Corvendale::Maps
