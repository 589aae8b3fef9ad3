/*
 * Feeds airspace collections from a local web server to the loader and checks which zones it
 * passes on by event and how the drawers show them on the map. The builders at the top assemble
 * GeoJSON text from metre offsets round one origin, so distances and drawn bounds can be read off
 * the numbers. Load sends a request event and runs the scene until a finished event arrives;
 * Loaded and Drawn then sum up the events and the visible renderers. What the server is to answer
 * must therefore be set before Load.
 */
#include "engine/render/renderers.h"
#include "maps/airspace/airspace_loader.h"
#include "maps/airspace/flight_zones.h"
#include "maps/airspace/test_drawers.h"
#include "services/events/calibration_events.h"
#include "services/events/panel_events.h"
#include "tests/services/support/services_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/web/web_server.h"

namespace Corvendale::Maps {
namespace {

using Engine::Vec3;
using Testing::IsNear;

constexpr Location kOrigin{60, 25};

struct Offset {
  double east;
  double north;
};

Location At(Offset metres) { return LocationCartesian(metres.east, metres.north, kOrigin.ToMercator()).ToLocation(); }

// GeoJSON puts longitude first. The third number is an altitude, which does not set a zone's
// height: the bottom comes from lowerMeters.
std::string Position(Offset metres) { return fmt::format("[{},{},7]", At(metres).Longitude, At(metres).Latitude); }

// Repeats the first corner at the end, as GeoJSON rings must be closed; corners must not be empty.
std::string Ring(std::vector<Offset> corners) {
  std::string positions;
  for (const Offset corner : corners) positions += Position(corner) + ',';
  return '[' + positions + Position(corners.front()) + ']';
}

std::string Square(Offset centre, double half) {
  const auto [east, north] = centre;
  return Ring({{east - half, north - half},
               {east + half, north - half},
               {east + half, north + half},
               {east - half, north + half}});
}

std::string Feature(std::string_view type, std::string_view coordinates, std::string_view properties) {
  return fmt::format(R"({{"geometry":{{"type":"{}","coordinates":{}}},"properties":{{{}}}}})", type, coordinates,
                     properties);
}

std::string Zone(std::string_view name, const std::string& ring,
                 std::string_view more = R"("type":"Danger","active":true)") {
  return Feature("Polygon", '[' + ring + ']', fmt::format(R"("name":"{}",{})", name, more));
}

std::string Collection(const std::vector<std::string>& features) {
  return fmt::format(R"({{"type":"FeatureCollection","features":[{}]}})", fmt::join(features, ","));
}

// Type names are matched by case, a property of the wrong kind is named in the message, and a
// collection without a features list counts as empty rather than broken.
TEST(GeoJsonTest, RefusesWhatIsNotTheExpectedCollection) {
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"{}", "but got: 'Unknown type'"},
           {R"({"type":"featurecollection"})", "but got: 'featurecollection'"},
           {Collection({Feature("MultiPolygon", "[]", "")}), "geometry of 'Polygon'! Got: 'MultiPolygon'"},
           {Collection({Zone("a", Square({}, 1), R"("lowerMeters":[])")}), "LowerMeters"}}) {
    EXPECT_THAT([&text = text] { ParseFeatures<Airspace>(text); },
                testing::ThrowsMessage<std::exception>(testing::HasSubstr(message)));
  }
  EXPECT_TRUE(ParseFeatures<Airspace>(R"({"type":"FeatureCollection"})").empty());
}

class AirspaceTest : public Testing::ServicesTest {
 public:
  AirspaceTest() {
    loader.airspaceUrls = {server.Url("/airspaces?key=secret")};
    loader.announcementUrl = server.Url("/announcements");
    server.Serve("/announcements", Collection({}));
    Services::Send(OriginLocationEvent(kOrigin));
    // Without tile sources the map serves for its coordinates alone, and the world scale makes one
    // unit a metre.
    map.sources = {};
    map.scaling = MapKit::ScalingType::WorldScale;
    RunFrames();
  }

  // Gives whether it had errors.
  bool Load() {
    // Events of earlier loads stay in the list, so the wait is for one more than there was before
    // the request.
    const std::size_t before = events.All<AirspaceLoadingFinishedEvent>().size();
    Services::Send(AirspacesRequestedEvent(MapTarget::None));
    EXPECT_TRUE(RunInRealTimeUntil([&] { return events.All<AirspaceLoadingFinishedEvent>().size() > before; }));
    return Services::CurrentEventValue<AirspaceLoadingFinishedEvent>().HadLoadingErrors;
  }

  std::string Loaded() {
    std::string names;
    for (const auto& event : events.All<AirspaceLoadedEvent>()) {
      // Announcements are not PolygonZones and come out with an empty name, as ':Announcement '.
      const auto* polygon = dynamic_cast<const PolygonZone*>(event.Airspace.get());
      names += fmt::format("{}:{} ", polygon != nullptr ? polygon->airspace.Properties.Name : "", event.Type);
    }
    return names;
  }

  std::vector<Engine::Bounds> Drawn(std::string_view name) const {
    std::vector<Engine::Bounds> bounds;
    for (const auto* renderer : map.Owner().AllInChildren<Engine::MeshRenderer>()) {
      if (renderer->Owner().Name() == name && renderer->IsShown()) bounds.push_back(renderer->WorldBounds());
    }
    return bounds;
  }

  Testing::LogCapture log;
  Testing::WebServer server;
  AirspaceLoader& loader = AddObject().Add<AirspaceLoader>();
  MapKit::TileMap& map = AddObject().Add<MapKit::TileMap>();
};

TEST_F(AirspaceTest, SendsTheNearActiveZonesAndSkipsBrokenFeatures) {
  // Zones count by their distance from the origin: the edge at 4890 m is kept and the one at 5090
  // m is not. A zone that surrounds the origin with edges 20 km away is kept for its listed class,
  // so Danger passes and D does not. The long edge has no corner nearer than 8 km but runs past at
  // 1 km, so the distance must be taken to edges and not to corners.
  loader.restrictedAirspaceClasses = {AirspaceClass::Danger};
  server.Serve("/airspaces",
               Collection({
                   R"({"properties":{"name":"no geometry"}})",
                   R"({"geometry":{"type":"Polygon","coordinates":[)" + Square({}, 9) + "]}}",
                   Zone("short ring", Ring({{0, 0}, {9, 9}})),
                   Zone("near", Square({4900, 0}, 10), R"("airspaceclass":"Prohibited","type":"x","active":true)"),
                   Zone("far", Square({5100, 0}, 10)),
                   Zone("inactive", Square({}, 10), R"("type":"Danger")"),
                   Zone("unknown class", Square({}, 10), R"("airspaceclass":"danger","active":true)"),
                   Zone("around", Square({}, 20'000)),
                   Zone("around, unlisted", Square({}, 20'000), R"("type":"D","active":true)"),
                   Zone("long edge", Ring({{-50'000, 1000}, {50'000, 1000}, {9000, 9000}, {0, 8000}, {-9000, 9000}})),
               }));
  server.Serve("/announcements",
               Collection({Feature("Point", Position({0, 4000}), ""), Feature("Point", Position({0, 6000}), "")}));

  // Broken features are skipped and logged but do not count as loading errors.
  EXPECT_FALSE(Load());

  EXPECT_EQ(Loaded(), "near:Prohibited around:Danger long edge:Danger :Announcement ");
  EXPECT_EQ(log.Count("Skipping feature"), 3);
}

TEST_F(AirspaceTest, FailedDownloadIsReportedAndANewRequestReplacesTheRunningOne) {
  loader.airspaceUrls.push_back(server.Url("/second"));
  server.Reply("/airspaces", {.status = 500});
  server.Serve("/second", Collection({Zone("near", Square({}, 10))}));
  // This request is still running when Load sends the next. Had both run to the end, 'near' would
  // appear twice.
  Services::Send(AirspacesRequestedEvent(MapTarget::SmallMap));

  EXPECT_TRUE(Load());

  EXPECT_EQ(Loaded(), "near:Danger ");
  EXPECT_EQ(log.Count("Loading airspace data from"), 1);
  EXPECT_FALSE(log.Contains("secret"));
  // After a failed airspace download the second address is still read, but announcements are not
  // asked for.
  for (const auto& request : server.Requests()) EXPECT_NE(request.path, "/announcements");
}

TEST_F(AirspaceTest, ZonesWaitForTheMapKeepTheirPlaceAndGoWhenSwitchedOff) {
  auto& marker = AddObject().Add<FlightZoneMarker>();
  marker.map = map;
  marker.topographic = true;
  // D stands in two entries, and the first holds a drawer for announcements, which cannot draw a
  // polygon. Three zones thus give two walls and one log line: the first entry with the class
  // decides.
  marker.zoneSettings = {{{AirspaceClass::D}, {AnnouncementFlat{}}},
                         {{AirspaceClass::Danger, AirspaceClass::D},
                          {AirspaceWall{{"Wall"}}, AirspacePolygonCeiling{{"Ceiling"}},
                           AirspaceFilledPolygon2d{{"Area", {}, MapTarget::SmallMap}, 100}}},
                         {{AirspaceClass::Announcement}, {AnnouncementTopographic{{"Cylinder"}}}}};
  server.Serve("/airspaces",
               Collection({Zone("wrong drawer", Square({}, 10), R"("type":"D","active":true)"),
                           Zone("raised", Square({300, 100}, 50), R"("type":"Danger","active":true,"lowerMeters":50)"),
                           Zone("above the scale", Square({}, 50),
                                R"("type":"Danger","active":true,"lowerMeters":150,"upper":"UNL")")}));
  server.Serve("/announcements", Collection({Feature("Point", Position({-100, 0}), "")}));
  Load();
  RunFrames(10);
  EXPECT_TRUE(Drawn("Wall").empty());

  map.Create(kOrigin, 16);
  ASSERT_TRUE(RunInRealTimeUntil([&] { return !Drawn("Cylinder").empty(); }));
  EXPECT_EQ(log.Count("Could not draw a zone of class D"), 1);
  ASSERT_EQ(Drawn("Wall").size(), 2);
  // Centre (300, 100) and half width 50 give 250 to 350 east and 50 to 150 north; the bottom is
  // lowerMeters.
  EXPECT_THAT(Drawn("Wall")[0].min, IsNear({250, 50, 50}, 0.1F));
  EXPECT_THAT(Drawn("Wall")[0].max, IsNear({350, 250, 150}, 0.1F));
  ASSERT_EQ(Drawn("Ceiling").size(), 1);
  EXPECT_THAT(Drawn("Ceiling")[0].Size(), IsNear({100, 0, 100}, 0.1F));
  EXPECT_THAT(Drawn("Cylinder")[0].Centre(), IsNear({-100, 60, 0}, 0.1F));
  EXPECT_THAT(Drawn("Cylinder")[0].Size(), IsNear({600, 120, 600}, 0.1F));
  EXPECT_EQ(Drawn("Area").size(), 1) << "the zone that starts above the scale has paled away";

  // Zones are tied to their places on the map, so centring it on the raised zone brings the wall
  // to the origin, at the middle height (50 + 250) / 2 = 150. Area is drawn for the small map
  // alone and goes in big map mode.
  map.SetCentre(At({300, 100}));
  Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::BigMapMode, true));
  RunFrames();
  EXPECT_THAT(Drawn("Wall")[0].Centre(), IsNear({0, 150, 0}, 0.1F));
  EXPECT_TRUE(Drawn("Area").empty());

  Services::Send(AirspaceToggleEvent(false));
  Load();
  RunFrames(10);
  EXPECT_TRUE(Drawn("Wall").empty());
}

TEST_F(AirspaceTest, ReactiveZoneFollowsTheDroneAndThePing) {
  auto& renderer = AddObject().Add<Engine::MeshRenderer>();
  renderer.Owner().Add<FlightZoneReactive>(renderer);
  RunFrames();
  EXPECT_EQ(renderer.material.values.Get<float>("_TriggerTime"), -100);

  // The drone appears after the zone has already run a frame, so looking for it just once at the
  // start would not be enough.
  scene.Root().AddChild("Drone", {1, 2, 3}).SetTag("DroneIndicator");
  Services::Send(ShaderPingEvent(true));
  RunFor(2s);
  EXPECT_EQ(renderer.material.values.Get<Engine::Vec4>("_ObjectPosition"), Engine::Vec4(1, 2, 3, 0));
  EXPECT_EQ(renderer.material.values.Get<float>("_TriggerTime"), 1);
}

TEST_F(AirspaceTest, DevelopmentDrawersShowTheirCollections) {
  // A polygon is a list of rings and a MultiPolygon a list of polygons, hence the further pair of
  // brackets for Finland.
  const std::string polygon = '[' + Square({100, 0}, 10) + ']';
  server.Serve("/api/airspaces.geojson", Collection({Zone("Zone", Square({100, 0}, 10))}));
  server.Serve("/api/finland.geojson", Collection({Feature("MultiPolygon", '[' + polygon + ']', "")}));
  server.Serve("/api/announcements/announcementareas",
               Collection({Feature("Polygon", polygon, R"("description":"Area")")}));
  server.Serve("/api/announcements/announcements",
               Collection({Feature("Point", "[24.9,60.2]", R"("description":"Kite")")}));
  map.Create(kOrigin, 16);
  Engine::Object& holder = AddObject();
  for (AviamapDrawer* drawer : std::initializer_list<AviamapDrawer*>{
           &holder.Add<AviamapAirspace>(), &holder.Add<AviamapFinland>(), &holder.Add<AviamapAnnouncementArea>(),
           &holder.Add<AviamapAnnouncement>()}) {
    drawer->serviceUrl = server.Url();
    drawer->map = map;
  }

  ASSERT_TRUE(RunInRealTimeUntil([&] {
    // The announcement drawer adds no child and just logs its point, so three children and this
    // line show that all four are done. The point is served as [24.9,60.2], longitude first, and
    // logged the other way round.
    return holder.ChildCount() == 3 && log.Contains("Kite, point = Location(Latitude = 60.2, Longitude = 24.9)");
  }));
  for (const char* name : {"Zone", "Finland", "Area"}) {
    EXPECT_THAT(holder.Find(name)->Get<Engine::LineRenderer>()->points.at(0), IsNear({90, 0, -10}, 0.1F)) << name;
  }
}

}  // namespace
}  // namespace Corvendale::Maps
