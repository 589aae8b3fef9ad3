#include <fstream>

#include "core/records/telemetry_values.h"
#include "core/settings/data_folder.h"
#include "core/settings/deployment.h"
#include "engine/physics/collider.h"
#include "engine/widgets/widgets.h"
#include "maps/globe/globe_drivers.h"
#include "maps/globe/globe_markers.h"
#include "maps/globe/globe_world_markers.h"
#include "maps/globe/terrain_height.h"
#include "maps/globe/tilesets.h"
#include "maps/scene/globe_maps_scene.h"
#include "proto/entity.pb.h"
#include "services/events/calibration_events.h"
#include "services/events/map_events.h"
#include "services/events/panel_events.h"
#include "services/events/view_events.h"
#include "tests/maps/support/map_test.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/tasks.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Maps {
namespace {

using namespace Engine;
using namespace Testing;
using testing::DoubleNear;
using Target = UIComponentVisibilityTarget;
namespace fs = std::filesystem;

// The demo town's park, above the ellipsoid.
constexpr double kGroundMetres = MapKit::DemoArea::kElevationMetres + MapKit::DemoArea::kGeoidHeightMetres;
constexpr double kGroundToleranceMetres = 1;

class GlobeMapsTest : public MapTest {
 public:
  // Builds the 3D maps; a tileset address, if any, is what the deployment names.
  void Build(const std::string& tilesetUrl = {}) {
    Deployment::Override({.tilesetUrl = tilesetUrl});
    globe.emplace(BuildGlobeMaps(stage, places));
    StartMaps();
  }
  // As the view modes follow the big-map mode.
  void Open(BigMapSource source) {
    Services::Send(BigMapSourceEvent(source));
    Switch(Target::BigMapMode, true);
    Services::Send(ViewModeChangeEvent(ViewMode::BigMap));
    RunFrames(2);
  }
  // Until the big map's tileset has arrived.
  void Settle() {
    ASSERT_TRUE(RunInRealTimeUntil([this] {
      const auto& tileset = globe->big.Terrain();
      return tileset && !tileset->Url().empty() && tileset->LoadProgress() == 100;
    }));
  }

  MapKit::Tileset& BigTerrain() const { return *globe->big.Terrain(); }
  std::vector<MapKit::Tileset*> Tilesets() const { return globe->big.Content().AllInChildren<MapKit::Tileset>(); }
  Object& Symbol(std::string_view name) const {
    return *places.classicMarkers.Find(name)->Get<MapLocationMarker>()->SpawnedMarker();
  }
  // Where on the globe an object of the big map stands.
  MapKit::GlobePosition Where(const Object& object) const {
    return globe->big.GeoRef().FromLocal(globe->big.Content().InverseTransformPoint(object.Position()));
  }
  // On the level ground around the take-off, or at the height that the terrain has there.
  bool StandsOnGround(const Object& object, const Location& location, double groundMetres = kGroundMetres) const {
    const MapKit::GlobePosition place = Where(object);
    return std::abs(place.latitude - location.Latitude) < 1e-6 &&
           std::abs(place.longitude - location.Longitude) < 1e-6 &&
           std::abs(place.height - groundMetres) < kGroundToleranceMetres;
  }
  // The height of the big map's terrain at a place, as its tileset tells it.
  double TerrainHeight(const Location& location) {
    Running<std::optional<double>> asking(SampleHeights::GetHeight(location, globe->big.Terrain()));
    EXPECT_TRUE(RunInRealTimeUntil([&] { return asking.IsDone(); }));
    return asking.Result().value();
  }

  std::optional<GlobePlaces> globe;
};

TEST_F(GlobeMapsTest, TheBigMapShowsOneSourceAtATime) {
  Build("https://tiles.invalid/tileset.json");
  Open(BigMapSource::Source1);
  EXPECT_FALSE(globe->big.Frame().IsActiveSelf());

  for (const auto& [source, isStreamed] : {std::pair{BigMapSource::Source2, true}, {BigMapSource::Source3, false}}) {
    Open(source);
    EXPECT_TRUE(globe->big.Frame().IsActiveSelf());
    ASSERT_TRUE(RunInRealTimeUntil([this] { return !BigTerrain().Url().empty(); }));
    EXPECT_EQ(BigTerrain().Url().starts_with("https://tiles.invalid/"), isStreamed);
    EXPECT_EQ(std::ranges::count_if(Tilesets(), [](auto* tileset) { return tileset->Owner().IsActiveSelf(); }), 1);
  }
  Switch(Target::BigMapMode, false);
  RunFrames(2);
  EXPECT_FALSE(globe->big.Frame().IsActiveSelf());
  EXPECT_FALSE(globe->big.Terrain());
}

TEST_F(GlobeMapsTest, WithoutAnAddressTheSecondSourceIsTheLocalTown) {
  Build();
  Open(BigMapSource::Source2);
  Settle();
  EXPECT_TRUE(BigTerrain().Url().starts_with("file://")) << BigTerrain().Url();
  // The centre's height is sampled from the loaded town, which may take a few frames more.
  const auto atGround = [this] {
    return std::abs(globe->big.GeoRef().Origin().height - kGroundMetres) <= kGroundToleranceMetres;
  };
  EXPECT_TRUE(RunInRealTimeUntil(atGround)) << globe->big.GeoRef().Origin().height;
}

// The map and the surface that drags it go to their anchor before the user as the big-map view opens, and stay
// there in the other views.
TEST_F(GlobeMapsTest, TheBigMapStandsAtItsAnchorWheneverItsViewOpens) {
  Build();
  Object& frame = globe->big.Frame();
  const Object& surface = *frame.Find("3D map surface");
  Object& anchor = *stage.root.Find("Big 3D map pivot");
  user.PlaceHead({1, 1.7F, 2}, 90, 0);
  RunFrames();
  Open(BigMapSource::Source3);
  EXPECT_THAT(frame.Position(), IsNear(anchor.Position()));
  EXPECT_THAT(anchor.Position(), IsNear(Vec3(1, 1.7F, 2) + Vec3(3.2F, -0.8F, 0), 1e-4F));

  anchor.SetPosition({-2, 1, 4});
  Services::Send(ViewModeChangeEvent(ViewMode::Sky));
  RunFrames();
  EXPECT_THAT(frame.Position(), IsNear(Vec3(4.2F, 0.9F, 2), 1e-4F));
  Services::Send(ViewModeChangeEvent(ViewMode::BigMap));
  EXPECT_THAT(frame.Position(), IsNear(anchor.Position()));
  EXPECT_THAT(surface.Position(), IsNear(anchor.Position()));
}

// Until the source it follows has a place, the big map stands at the world origin, as the flat map does, not at 0°, 0°.
TEST_F(GlobeMapsTest, TheBigMapStartsAtTheWorldOriginUntilItsSourceHasAPlace) {
  Deployment::Override({});
  globe.emplace(BuildGlobeMaps(stage, places));
  Services::Send(MapLocationSourceEvent(LocationSource::Pilot));
  StartMaps();
  Open(BigMapSource::Source3);
  Settle();
  EXPECT_THAT(globe->big.Centre(), IsNearLocation(kOrigin));
  ASSERT_TRUE(RunInRealTimeUntil([this] { return std::abs(globe->big.GeoRef().Origin().height - kGroundMetres) < 1; }));

  Services::Send(UserLocationEvent(At(40, -30)));
  RunFrames(2);
  EXPECT_THAT(globe->big.Centre(), IsNearLocation(At(40, -30)));
  Services::Send(OriginLocationEvent(At(-50, 0)));
  RunFrames(2);
  EXPECT_THAT(globe->big.Centre(), IsNearLocation(At(40, -30)));
}

// A failed height query keeps a marker where it is wanted, at the height it had, and is tried again only a few times.
TEST_F(GlobeMapsTest, MarkersStandOnTheTownAndKeepTheirPlacesWithoutIt) {
  Build();
  const Location home = At(20, 30);
  telemetry.Send<HomeLocation>(home);
  telemetry.Send<DroneLocation>(At(-20, 10));
  Open(BigMapSource::Source3);
  Settle();
  ASSERT_TRUE(RunInRealTimeUntil([&] { return StandsOnGround(Symbol("3D drone marker"), At(-20, 10)); }));
  ASSERT_TRUE(RunInRealTimeUntil([&] { return StandsOnGround(Symbol("3D home marker"), home); }));
  const double originHeight = globe->big.GeoRef().Origin().height;

  const LogCapture log;
  BigTerrain().SetUrl(MapKit::FileUrl(DataFolder() / "gone" / "tileset.json"));
  telemetry.Send<DroneLocation>(At(-30, 15));
  // The queries read files on other threads, so the clock has to run at its real pace.
  const auto waitFor = [this](Duration time) { return !RunInRealTimeUntil([] { return false; }, time); };
  ASSERT_TRUE(waitFor(TerrainPoint::kAttempts * TerrainPoint::kRetryDelay + 1s));
  const int failures = log.Count("There is no tileset");
  EXPECT_GT(failures, 0) << log.Text();
  ASSERT_TRUE(waitFor(2 * TerrainPoint::kRetryDelay));
  EXPECT_EQ(log.Count("There is no tileset"), failures);

  EXPECT_TRUE(StandsOnGround(Symbol("3D drone marker"), At(-30, 15)));
  EXPECT_TRUE(StandsOnGround(Symbol("3D home marker"), home));
  EXPECT_DOUBLE_EQ(globe->big.GeoRef().Origin().height, originHeight);
}

TEST_F(GlobeMapsTest, RemoteDronesAndWaypointsStandOnTheTown) {
  Build();
  Open(BigMapSource::Source3);
  Settle();
  const Guid remote = Uuid{7, 7}.ToGuid();
  const auto report = [&remote](std::optional<Location> location) {
    auto values = std::make_shared<Wire::EntityValues>();
    if (location) {
      values->mutable_location()->set_latitude(location->Latitude);
      values->mutable_location()->set_longitude(location->Longitude);
    }
    Services::Send(EntityControlEvent(remote, values));
  };
  Object& drones = *places.managers.Find("Remote drones");
  report(std::nullopt);
  Services::Send(EntityControlEvent(Guid(), EntityControlAction::Place));
  RunFrames();
  EXPECT_EQ(drones.ChildCount(), 0U);
  report(At(10, -10));
  report(At(15, -10));
  RunFrames();
  ASSERT_EQ(drones.ChildCount(), 1U);
  const auto remoteSymbol = [&drones]() -> Object& {
    return *drones.Child(0).Get<MapLocationMarker>()->SpawnedMarker();
  };
  EXPECT_TRUE(RunInRealTimeUntil([&] { return StandsOnGround(remoteSymbol(), At(15, -10)); }));
  // The backend gives back the headset's own drone as well, which its own marker shows already.
  telemetry.Send<DroneLocation>(At(15, -10), Uuid::FromGuid(remote));
  RunFrames();
  EXPECT_FALSE(remoteSymbol().IsActiveSelf());
  report(At(16, -10));
  RunFrames();
  EXPECT_FALSE(remoteSymbol().IsActiveSelf());
  Services::Send(EntityControlEvent(remote, EntityControlAction::Destroy));
  RunFrames();
  EXPECT_EQ(drones.ChildCount(), 0U);

  // The drones heard directly are remembered as far as the telemetry keeps them, not without end.
  const auto hearOthers = [this](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t other = from; other < to; ++other) telemetry.Send<DroneLocation>(At(0, 0), Uuid{8, other});
  };
  const auto reportAgain = [&] {
    Services::Send(EntityControlEvent(remote, EntityControlAction::Destroy));
    report(At(16, -10));
    RunFrames();
    return remoteSymbol().IsActiveSelf();
  };
  hearOthers(1, GlobeDroneLocationMarkerSpawner::kMostHeardDirectly);
  EXPECT_FALSE(reportAgain()) << "still among the drones heard of last";
  hearOthers(GlobeDroneLocationMarkerSpawner::kMostHeardDirectly,
             GlobeDroneLocationMarkerSpawner::kMostHeardDirectly + 1);
  EXPECT_TRUE(reportAgain()) << "forgotten";
  Services::Send(EntityControlEvent(remote, EntityControlAction::Destroy));
  RunFrames();

  // A mission that replaces one still being placed leaves nothing of it behind.
  Switch(Target::MissionWaypoints, true);
  const auto& waypoints = places.classicMarkers.Find("Big 3D map waypoints")->Get<MissionMarkerController>()->Markers();
  SetMission({{At(0, 50), 40, AltitudeMode::AboveGroundLevel}, {At(5, 50)}, {At(10, 50)}});
  SetMission({{At(-10, 40), 40, AltitudeMode::AboveGroundLevel}, {At(-5, 40), 20}});
  ASSERT_EQ(waypoints.size(), 2U);
  ASSERT_TRUE(RunInRealTimeUntil([&] {
    return std::abs(Where(waypoints[0]->Owner()).height - (kGroundMetres + 40)) < kGroundToleranceMetres &&
           std::abs(Where(waypoints[1]->Owner()).height - (kGroundMetres + 20)) < kGroundToleranceMetres;
  }));
  EXPECT_NEAR(Where(waypoints[0]->Owner()).latitude, At(-10, 40).Latitude, 1e-6);
  SetMission({}, MissionState::Running);
  EXPECT_TRUE(waypoints.empty());
}

// The mission's route over the life-size town, as the EFPV and Sky views show it, that passes behind a corner of the
// HUD has the corner give way to it, as the route of the world-size flat map does; the big 3D map's route lies on the
// map, which the HUD gives way to itself.
TEST_F(GlobeMapsTest, TheHudGivesWayToTheRouteOverTheLifeSizeTown) {
  Build();
  Object& feed = Widgets::Box(stage.hudFeed, {0.3F, 0.1F}, "Feed");
  globe->worldTerrain.SetHidden(false);
  Switch(Target::MissionWaypoints, true);
  SetMission({{At(-20, 60), 40, AltitudeMode::AboveGroundLevel}, {At(20, 60), 40, AltitudeMode::AboveGroundLevel}});
  const auto& waypoints =
      places.classicMarkers.Find("World-size 3D waypoints")->Get<MissionMarkerController>()->Markers();
  ASSERT_EQ(waypoints.size(), 2U);
  // Once they stand at their height over the town.
  const auto height = [&](const Object& object) {
    const GlobeMapSurface& map = globe->worldSize;
    return map.GeoRef().FromLocal(map.Content().InverseTransformPoint(object.Position())).height;
  };
  ASSERT_TRUE(RunInRealTimeUntil(
      [&] { return std::abs(height(waypoints[1]->Owner()) - (kGroundMetres + 40)) < kGroundToleranceMetres; }));
  auto& column = *stage.hudFeed.Get<Ui::HudArea>();
  RunFrames(2);
  ASSERT_EQ(GroupAlpha(feed), 1);

  // The head placed where the middle of the route is seen behind the middle of the column, 20 m off, and then
  // 15 m lower, where the route is seen above the whole HUD.
  const auto seen = Ui::Seen(Head(), stage.hudFeed);
  ASSERT_TRUE(seen);
  const Vec3 towards = Head().TransformDirection(glm::normalize(Vec3((seen->min + seen->max) / 2.0F, 1)));
  const Vec3 middle = (waypoints[0]->Owner().Position() + waypoints[1]->Owner().Position()) / 2.0F;
  user.PlaceHead(middle - towards * 20.0F, 0, 0);
  RunFrames(2);
  ASSERT_TRUE(waypoints[1]->lineRenderer->IsShown());
  EXPECT_TRUE(column.IsYielding());
  EXPECT_LT(GroupAlpha(feed), 0.5F);

  user.PlaceHead(middle - towards * 20.0F - kUp * 15.0F, 0, 0);
  RunFor(1s);
  EXPECT_FALSE(column.IsYielding());
  EXPECT_EQ(GroupAlpha(feed), 1);
}

// Where a drag lets go the map stays, in the room and then as a new centre, and each grab starts from there.
TEST_F(GlobeMapsTest, ADragMovesTheBigMapsCentreByTheDistanceAtItsScale) {
  Build();
  telemetry.Send<HomeLocation>(kOrigin);
  Open(BigMapSource::Source3);
  Settle();
  const Object& home = Symbol("3D home marker");
  const auto onMap = [this](float x, float z) { return globe->big.Frame().TransformPoint({x, 0, z}); };
  // Metres that the centre moved.
  const auto drag = [&](float units) {
    const Location before = globe->big.Centre();
    user.DragBetween(onMap(-0.8F, 0.5F), onMap(-0.8F + units, 0.5F), 3);
    Vec3 held = home.Position();
    while (globe->big.Content().LocalPosition() != kZero) {
      held = home.Position();
      RunFrames();
    }
    EXPECT_THAT(home.Position(), IsNear(held, 1e-4F)) << "the map jumped as it took its new centre";
    return globe->big.Centre().ToLocationCartesian(before.ToMercator()).Magnitude();
  };
  constexpr double kRoomMetresPerMetre = 0.0013;
  constexpr double kDragGain = 1.6;
  constexpr double kExpectedMetres = 0.1 * kDragGain / kRoomMetresPerMetre;
  EXPECT_NEAR(drag(0.1F), kExpectedMetres, kExpectedMetres / 4);
  EXPECT_EQ(events.Last<MapLocationSourceEvent>().Source, LocationSource::UserInteraction);

  const Location centre = globe->big.Centre();
  user.PinchAt(onMap(-0.8F, 0.5F), 0.5F);
  RunFor(1s);
  EXPECT_THAT(globe->big.Centre(), IsNearLocation(centre, 1e-7)) << "a plain pinch replayed the last drag";

  Services::Send(MapZoomEvent(ZoomState::ZoomIn));
  EXPECT_NEAR(drag(-0.1F), kExpectedMetres / 2, kExpectedMetres / 8);
}

// A marker dropped on the 3D map stays where it was dropped, also when the map is opened again.
TEST_F(GlobeMapsTest, AWorldMarkerIsDroppedOnTheTownAndStaysThere) {
  Build();
  Switch(Target::MarkerInfos, true);
  Services::Send(MarkersMenuEvent(MarkerButtonState::Marker));
  Open(BigMapSource::Source3);
  Settle();
  const Guid id = Uuid{9, 9}.ToGuid();
  // Off to the side: from where the user stands, the small map hides the middle of the big one.
  Services::Send(WorldMarkerControlEvent(At(-400, 100), id));
  RunFrames(2);
  const auto& handler = *places.managers.Find("Big 3D map world markers")->Get<GlobeBigmapMarkerHandler>();
  Object& marker = *handler.Find(id);
  // Away from the level ground, so that a marker still at the height of the map's origin is told apart.
  const double firstGround = TerrainHeight(At(-400, 100));
  ASSERT_GT(std::abs(firstGround - kGroundMetres), 3 * kGroundToleranceMetres);
  ASSERT_TRUE(RunInRealTimeUntil([&] { return StandsOnGround(marker, At(-400, 100), firstGround); }));

  events.Clear();
  const Vec3 drop = globe->big.Frame().TransformPoint({0.5F, 0, 0.3F});
  const Location dropped = globe->big.WorldToGeo(drop);
  user.DragBetween(marker.Find("Head")->Position(), drop);
  const auto& switcher = *marker.Get<WorldMarkerPointerSwitcher>();
  EXPECT_THAT(switcher.MarkerLocation(), IsNearLocation(dropped, 2e-5));
  EXPECT_THAT(events.All<WorldMarkerControlEvent>(),
              testing::ElementsAre(WorldMarkerControlEvent(switcher.MarkerLocation(), id)));
  const double droppedGround = TerrainHeight(switcher.MarkerLocation());
  ASSERT_GT(std::abs(droppedGround - firstGround), 3 * kGroundToleranceMetres);
  ASSERT_TRUE(RunInRealTimeUntil([&] { return StandsOnGround(marker, switcher.MarkerLocation(), droppedGround); }));

  Switch(Target::BigMapMode, false);
  RunFrames(2);
  Open(BigMapSource::Source3);
  Settle();
  EXPECT_TRUE(RunInRealTimeUntil([&] { return StandsOnGround(marker, switcher.MarkerLocation(), droppedGround); }));
}

// The copy must not look complete before it is: its root file goes last.
TEST_F(GlobeMapsTest, TheLocalTilesetIsCopiedWholeOnceForEachVersion) {
  const fs::path source = DataFolder() / "application";
  const fs::path target = DataFolder() / "Town";
  fs::create_directories(source / "Town" / "0");
  std::ofstream(source / MapKit::DemoArea::kTilesetCatalog) << "tileset.json\n\n  0/a.glb  \n1/gone.glb\n";
  std::ofstream(source / "Town" / "tileset.json") << R"({"root":{}})";
  std::ofstream(source / "Town" / "0" / "a.glb") << "glTF";
  fs::create_directories(target / "0" / "a.glb");  // in the way of the write

  const auto bind = [&] {
    Object& holder = AddObject("Local tileset");
    auto& binder = holder.Add<LocalTilesetBinder>();
    binder.tilesetFolderName = "Town";
    binder.applicationData = source;
    return Ref(holder.Add<MapKit::Tileset>());
  };
  const LogCapture log;
  const Ref<MapKit::Tileset> first = bind();
  EXPECT_FALSE(RunInRealTimeUntil([&] { return fs::exists(target / "tileset.json"); }, 1s)) << log.Text();
  EXPECT_FALSE(fs::exists(target / "tileset.json"));
  EXPECT_TRUE(first->Url().empty());

  fs::remove(target / "0" / "a.glb");
  const Ref<MapKit::Tileset> second = bind();
  ASSERT_TRUE(RunInRealTimeUntil([&] { return !second->Url().empty(); }));
  EXPECT_EQ(second->Url(), MapKit::FileUrl(target / "tileset.json"));
  EXPECT_TRUE(fs::is_regular_file(target / "0" / "a.glb"));
  EXPECT_TRUE(log.Contains("Skipped: 1/gone.glb (not found)")) << log.Text();

  // The next version of the application brings a tileset of its own.
  std::ofstream(source / "Town" / "0" / "a.glb") << "glTF 2";
  const Ref<MapKit::Tileset> third = bind();
  ASSERT_TRUE(RunInRealTimeUntil([&] { return !third->Url().empty(); }));
  EXPECT_EQ(ReadFile(target / "0" / "a.glb"), "glTF") << "a copy of the same version was made again";
  std::ofstream(source / "Town" / "tileset.json") << R"({"root":{"geometricError":1}})";
  const Ref<MapKit::Tileset> fourth = bind();
  ASSERT_TRUE(RunInRealTimeUntil([&] { return !fourth->Url().empty(); }));
  EXPECT_EQ(ReadFile(target / "0" / "a.glb"), "glTF 2");
}

TEST_F(GlobeMapsTest, ABoxKeepsTheTilesThatTouchItOrInvertedDropsThoseWhollyWithin) {
  auto& excluder = AddObject("Box").Add<BoxCollider>(Vec3(2)).Owner().Add<BoxTileExcluder>();
  RunFrames();
  struct Case {
    Vec3 min, max;
    bool invert, excluded;
  };
  for (const Case& test : {
           Case{{1, -1, -1}, {2, 1, 1}, false, false},   // touching a face
           Case{{1.01F, 0, 0}, {2, 1, 1}, false, true},  // beside it
           Case{{-1, -1, -1}, {1, 1, 1}, true, true},    // filling it
           Case{{-1, -1, -1}, {1.01F, 1, 1}, true, false},
           Case{{0, 0, 0}, {0.5F, 0.5F, 0.5F}, true, true},
       }) {
    excluder.invert = test.invert;
    EXPECT_EQ(excluder.ShouldExclude({test.min, test.max}), test.excluded) << test.min.x << " " << test.max.x;
  }
  excluder.SetEnabled(false);
  EXPECT_FALSE(excluder.ShouldExclude({{5, 5, 5}, {6, 6, 6}}));
}

}  // namespace
}  // namespace Corvendale::Maps
