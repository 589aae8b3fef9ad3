/*
 * Runs a TileMap in a live scene and checks where it puts places, which tiles it makes and what
 * their ground shows, with a local web server answering for the tile sources where a test sets
 * them. The fixture hangs the map under a holder object, counts its events and probes the result
 * with rays from above and with a pixel of the centre tile. Tiles load over several frames, so
 * results that depend on downloads may be read only after Settle or a similar wait.
 */
#include "mapkit/flat/tile_map.h"

#include "engine/physics/physics.h"
#include "mapkit/demo_area.h"
#include "mapkit/flat/map_tools.h"
#include "tests/engine/support/scene_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/web/web_server.h"

namespace Corvendale::MapKit {
namespace {

using Engine::Layers;
using Engine::Pixel;
using Engine::Vec3;
using Testing::IsNear;

constexpr Location kTakeOff{DemoArea::kLatitude, DemoArea::kLongitude};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};

Location Offset(double east, double north) {
  return LocationCartesian(east, north, kTakeOff.ToMercator()).ToLocation();
}

// Red in the north, blue in the south.
std::string Picture() {
  std::vector<Pixel> pixels(32, kRed);
  pixels.resize(64, kBlue);
  return Engine::EncodePng({8, 8, pixels});
}

// Counts the buildings in use: Run adds one and handing one back to the pool takes it off, so the
// count must return to 0 once the buildings go.
struct EntityCount : ObjectModifier {
  void Run(BuildingEntity&, MapTile&) override { ++live; }
  void OnPoolItem(BuildingEntity&) override { --live; }
  int live = 0;
};

class TileMapTest : public Testing::SceneTest {
 protected:
  TileMapTest() {
    subscriptions += map.onInitialised.Subscribe([this] { ++initialised; });
    subscriptions += map.onUpdated.Subscribe([this] { ++updated; });
    subscriptions += map.onTileCreated.Subscribe([this](MapTile&) { ++created; });
    subscriptions += map.onTileFinished.Subscribe([this](MapTile&) { ++finished; });
  }

  void Settle() {
    ASSERT_TRUE(RunInRealTimeUntil([this] { return map.AreTilesFinished(); }));
    RunFrames();
  }
  Pixel MiddlePixel() const {
    Engine::Texture& texture = *map.ActiveTiles().at(map.TileAt(map.Centre()))->Ground().material.texture;
    // Picture changes from red to blue at the middle, so the pixel beside it gives a clear colour:
    // red for a whole tile, as rows are counted from the south.
    return texture.At(texture.Width() / 2 + 1, texture.Height() / 2 + 1);
  }
  static std::optional<float> SurfaceAt(Vec3 place, Layers layer = Layers::Map) {
    const auto hit = Engine::Raycast({Engine::WithY(place, 500), Engine::kDown}, layer);
    return hit ? std::optional(hit->point.y) : std::nullopt;
  }

  const Pixel gridPixel = NeutralGrid().At(5, 5);
  Testing::WebServer server;
  TileMap& map = AddObject("Holder").AddChild("Map").Add<TileMap>();
  int initialised = 0;
  int updated = 0;
  std::size_t created = 0;
  std::size_t finished = 0;
  Subscriptions subscriptions;
};

TEST_F(TileMapTest, ConvertsPlacesThroughZoomsAndTheParentsPose) {
  map.Owner().Parent()->SetWorldPose({{1, 2, 3}, Engine::Euler(0, 90, 0)});
  map.Create(kTakeOff, 16);
  const Location place = Offset(100, 0);
  // Dividing by Scale turns metres on the ground into map metres; their share of the equator,
  // times 65536 tiles at zoom 16 and 0.7 units a tile, gives units. The parent's quarter turn
  // points east along -z.
  const float east = 100 / kTakeOff.ToMercator().Scale * 0.7 * 65536 / kEquatorMetres;
  EXPECT_THAT(map.GeoToWorld(place), IsNear({1, 2, 3 - east}));
  const float lift = MapMarkerUtils::AltitudeMetersToMapLocalOffsetY(map, 50);

  map.SetZoom(17);
  // One zoom level doubles the world distance, while local coordinates keep the measure of zoom
  // 16: the map's own scale takes up the difference.
  EXPECT_THAT(map.GeoToWorld(place), IsNear({1, 2, 3 - 2 * east}));
  EXPECT_THAT(map.GeoToLocal(place), IsNear({east, 0, 0}));
  EXPECT_FLOAT_EQ(MapMarkerUtils::AltitudeMetersToMapLocalOffsetY(map, 50), lift);
  EXPECT_LT(map.WorldToGeo(map.GeoToWorld(place)).ValueDistance(place), 1e-7);

  // The NaN centre is ignored, which leaves two updates: the zoom and the centre beside the date
  // line. The point 0.0002 degrees further east must then lie just beside it, not a whole world
  // away.
  map.SetCentre({NAN, 0});
  map.SetCentre({0, 179.9999});
  EXPECT_NEAR(map.GeoToLocal({0, -179.9999}).x, 0.0002 / 360 * 0.7 * 65536, 1e-5);
  EXPECT_EQ(initialised, 1);
  EXPECT_EQ(updated, 2);
}

TEST_F(TileMapTest, ShowsTheDemoAreaAtWorldSizeWithTerrainAndBuildings) {
  const auto entities = std::make_shared<EntityCount>();
  map.scaling = ScalingType::WorldScale;
  map.buildingLayers.push_back({.layer = Layers::Hazard, .hasColliders = true, .modifiers = {entities}});
  map.SetViewExtent(200);
  map.SetExaggeration(1);
  map.Create(kTakeOff, 17);  // deeper than the elevation and building tiles go
  const std::uint64_t flat = map.GroundVersion();
  Settle();
  const std::uint64_t inRelief = map.GroundVersion();
  EXPECT_NE(inRelief, flat) << "what is kept of the ground must be worked out again once the heights are there";
  RunFrames(3);
  EXPECT_EQ(map.GroundVersion(), inRelief) << "nothing has changed";

  EXPECT_NE(MiddlePixel(), gridPixel);
  EXPECT_GT(updated, 0) << "markers must hear of the heights";
  EXPECT_THAT(map.GeoToWorld(Offset(30, -40), true), IsNear({30, DemoArea::kElevationMetres, -40}, 0.1F));
  EXPECT_NEAR(SurfaceAt({-190, 0, 190}).value(), map.ElevationAt(Offset(-190, 190)), 0.05);
  EXPECT_FALSE(SurfaceAt({0, 0, 0}, Layers::Hazard));
  int roofs = 0;
  // An empty optional compares as less than 20, so rays that miss add 0.
  for (float east = -200; east < 200; east += 5) roofs += SurfaceAt({east, 0, -150}, Layers::Hazard) > 20.0F;
  EXPECT_GT(roofs, 5);
  EXPECT_GT(entities->live, 4);

  map.SetBuildingsActive(false);
  map.SetExaggeration(0);
  EXPECT_EQ(entities->live, 0);
  Settle();
  EXPECT_NEAR(SurfaceAt({1, 0, 1}).value(), 0, 1e-3);
}

TEST_F(TileMapTest, TilesFollowADragAndFinishOnceEach) {
  map.Create(kTakeOff, 16);
  const TileId first = map.TileAt(kTakeOff);
  // At 0.7 units a tile, 2.1 units west bring the third tile to the east under the parent's
  // origin.
  map.Owner().SetLocalPosition({-2.1F, 0, 0});
  RunFrames();
  Settle();
  EXPECT_EQ(map.TileAt(map.LocationAtParentOrigin()), (TileId{16, first.x + 3, first.y}));
  EXPECT_FALSE(map.ActiveTiles().contains(first));
  EXPECT_EQ(finished, map.ActiveTiles().size());
  for (const float side : {-0.49F, 0.49F}) EXPECT_TRUE(SurfaceAt({side, 0, side}));

  const std::size_t before = created;
  const Location scrolledTo = map.LocationAtParentOrigin();
  // Moving the map back while centring it on the place it was dragged to leaves the view as it
  // was, so no tile is new.
  map.Owner().SetLocalPosition(Engine::kZero);
  map.SetCentre(scrolledTo);
  EXPECT_EQ(created, before);
}

TEST_F(TileMapTest, KeepsTheOldLevelInViewUntilTheNewOneHasLoaded) {
  map.Create(kTakeOff, 16);
  Settle();
  // Kept from before the zoom change, as ActiveTiles lists the new level at once; the handle turns
  // false when the old tile is destroyed.
  const auto old = map.ActiveTiles().begin()->second;
  map.SetZoom(15);
  EXPECT_TRUE(old && old->Owner().IsActiveSelf());
  EXPECT_FALSE(map.ActiveTiles().begin()->second->Owner().IsActiveSelf());
  Settle();
  EXPECT_FALSE(old);
  EXPECT_TRUE(map.ActiveTiles().begin()->second->Owner().IsActiveSelf());
}

TEST_F(TileMapTest, EnlargesTheRightPartOfAnAncestorAndDownloadsItOnce) {
  server.Serve("/2/", Picture());
  map.sources.satellite = {server.Url("/{z}/{x}/{y}"), 3, 1};
  map.SetImagery(Imagery::Satellite);
  map.SetViewExtent(0);
  map.Create({55, 20}, 4);
  Settle();
  // At zoom 4 latitude 55 lies in row 5 and latitude 10 in row 7. Both have row 1 of zoom 2 as
  // their ancestor, which covers rows 4 to 7, so the first takes red from its north half and the
  // second blue from its south half.
  EXPECT_EQ(MiddlePixel(), kRed);
  map.SetCentre({10, 20});
  Settle();
  EXPECT_EQ(MiddlePixel(), kBlue);
  EXPECT_THAT(server.Requests(), testing::Contains(testing::Field(&Testing::WebRequest::path, "/2/2/1")).Times(1));
}

TEST_F(TileMapTest, FinishesWithAGridWhateverGoesWrong) {
  server.Serve("/corrupt/", "\x89PNG nonsense");
  server.Reply("/broken/", {.status = 500});
  map.buildingLayers.emplace_back();
  map.SetExaggeration(1);
  for (const std::string& base : {server.Url("/corrupt"), server.Url("/broken"), server.Url("/missing"),
                                  std::string("http://127.0.0.1:1"), std::string("file:///nowhere")}) {
    const Testing::LogCapture log;
    const TileSource source{base + "/{z}/{x}/{y}?key=SECRET"};
    map.sources = {source, source, source, source};
    created = finished = 0;
    map.Create(kTakeOff, 16);
    Settle();
    EXPECT_EQ(finished, created) << base;
    EXPECT_EQ(MiddlePixel(), gridPixel) << base;
    EXPECT_TRUE(SurfaceAt({0, 0, 0})) << base;
    EXPECT_LE(log.Count("[TileMap]"), 2U) << base;
    EXPECT_FALSE(log.Contains("SECRET"));
  }
}

TEST_F(TileMapTest, RecoversWhenTheServerComesBack) {
  server.Reply("/", {.status = 503});
  map.sources.street = {server.Url("/{z}/{x}/{y}")};
  map.Create(kTakeOff, 16);
  Settle();
  server.Serve("/16", Picture());
  // Nothing is asked of the map here: it must try again by itself once the delay has passed.
  RunFor(kRetryDelay);
  EXPECT_TRUE(RunInRealTimeUntil([this] { return MiddlePixel() == kRed; }));
}

TEST_F(TileMapTest, AStalledServerGetsFewRequestsAndHoldsUpOnlyThePictures) {
  server.Reply("/", {.body = Picture(), .stall = true});
  map.sources.street = {server.Url("/{z}/{x}/{y}")};
  map.SetViewExtent(1.3F);
  map.Create(kTakeOff, 16);
  // The server holds back its replies until Release, so ground near the corner of the view proves
  // that it does not wait for pictures.
  ASSERT_TRUE(RunInRealTimeUntil([this] {
    return SurfaceAt({1.2F, 0, 1.2F}) && server.Requests().size() >= Fetcher::kRequestsAtOnce;
  }));
  RunFrames(20);
  EXPECT_EQ(std::ssize(server.Requests()), Fetcher::kRequestsAtOnce);

  map.SetCentre({10, 10});  // abandons them all, which must free their places
  server.Release();
  Settle();
  EXPECT_EQ(MiddlePixel(), kRed);

  map.SetCentre(kTakeOff);
  RunFrames(2);
  // Downloads may still be under way here; the frames after it give late replies the chance to
  // reach a map that is gone.
  map.Owner().Destroy();
  RunFrames(10);
}

}  // namespace
}  // namespace Corvendale::MapKit
