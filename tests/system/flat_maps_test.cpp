#include "engine/math/color.h"
#include "mapkit/demo_area.h"
#include "tests/support/web/web_server.h"
#include "tests/system/support/backend_fixture.h"
#include "tests/system/support/calibration.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using Engine::Bitmap;
using Engine::Pixel;
using Engine::Vec2;

constexpr std::uint32_t kStreet = 0xF0D890;
constexpr std::uint32_t kSatellite = 0x905020;
constexpr std::uint32_t kDrone = 0x3CC8F5;
constexpr std::uint32_t kHome = 0x4ADE80;
constexpr std::uint32_t kPilot = 0xFFFFFF;
constexpr std::uint32_t kWaypoint = 0xA98BFF;

constexpr float kLookDownDeg = 36;
// From the middle of the small map to its rim, at the first zoom level and the site's latitude.
constexpr float kRadiusMetres = 190;

constexpr Location kTakeOff{MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude};

std::string PlainTile(std::uint32_t rgb) {
  return Engine::EncodePng({4, 4, std::vector(16, Pixel::From(Engine::Color::Hex(rgb)))});
}

// A square airspace of class Prohibited, `half` metres either way of a point so far east and north of the site.
std::string Zone(const Site& site, const Vec2& middle, float half, bool active) {
  std::string ring;
  for (const Vec2& corner : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1), Vec2(-1, -1)}) {
    const Location place = site.LocationAt(middle.x + corner.x * half, middle.y + corner.y * half);
    ring += fmt::format("{}[{}, {}]", ring.empty() ? "" : ", ", place.Longitude, place.Latitude);
  }
  return fmt::format(
      R"({{"type": "Feature", "geometry": {{"type": "Polygon", "coordinates": [[{}]]}}, "properties": {{"name": )"
      R"("Test zone", "airspaceclass": "Prohibited", "type": "P", "active": {}, "lowerMeters": 0, "upperMeters": 120}}}})",
      ring, active);
}

std::string Collection(const std::vector<std::string>& features) {
  return fmt::format(R"({{"type": "FeatureCollection", "features": [{}]}})", fmt::join(features, ", "));
}

std::vector<Vec2> PixelsOf(const Bitmap& picture, std::uint32_t rgb) {
  constexpr int kTolerance = 6;
  const Pixel wanted = Pixel::From(Engine::Color::Hex(rgb));
  std::vector<Vec2> found;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Pixel pixel = picture.At(x, y);
      const int difference = std::max({abs(pixel.r - wanted.r), abs(pixel.g - wanted.g), abs(pixel.b - wanted.b)});
      if (difference <= kTolerance) found.emplace_back(x, y);
    }
  }
  return found;
}

// Where the small map is in a picture.
struct Disc {
  Vec2 centre{};
  float radius = 0;

  static Disc Around(const std::vector<Vec2>& pixels) {
    if (pixels.empty()) return {};
    Vec2 low = pixels.front();
    Vec2 high = low;
    for (const Vec2& pixel : pixels) {
      low = glm::min(low, pixel);
      high = glm::max(high, pixel);
    }
    return {(low + high) / 2.0F, std::max(high.x - low.x, high.y - low.y) / 2};
  }

  // Whether a symbol of this colour lies so many metres right of and above the middle, at the first zoom's scale.
  bool Shows(const Bitmap& picture, std::uint32_t rgb, const Vec2& metres) const {
    constexpr float kReach = 0.09F;
    constexpr int kLeastPixels = 15;
    const Vec2 place = centre + Vec2(metres.x, -metres.y) / kRadiusMetres * radius;
    return std::ranges::count_if(PixelsOf(picture, rgb), [&](const Vec2& pixel) {
             return glm::distance(pixel, place) < kReach * radius;
           }) >= kLeastPixels;
  }
};

// A drone that has taken off from the site, far enough for the origin to stay behind.
class Flight {
 public:
  explicit Flight(const Site& site) : site(site) {}

  testing::AssertionResult TakeOff(Program& orvane) {
    auto calibrated = Calibrate(orvane, drone, site);
    for (int report = 0; calibrated && report < 5; ++report) {
      FlyTo({0, 0});
      calibrated = orvane.Run("wait 0.1");
    }
    return calibrated;
  }

  void FlyTo(const Vec2& metres) {
    const Location place = site.LocationAt(metres.x, metres.y);
    const Location home = site.LocationAt(kHomePlace.x, kHomePlace.y);
    relay.Send(drone.Telemetry(
        "latitude: {} longitude: {} home_latitude: {} home_longitude: {} altitude_agl: 10 is_armed: true "
        "is_flying: true velocity_x: 10 velocity_y: 10 velocity_z: 0",
        place.Latitude, place.Longitude, home.Latitude, home.Longitude));
  }

  void SendMission(std::initializer_list<Vec2> places) {
    constexpr Uuid kMission{4, 4};
    std::vector<LocationAlt> waypoints;
    for (const Vec2& metres : places) waypoints.push_back({site.LocationAt(metres.x, metres.y)});
    relay.Send(drone.Mission(kMission));
    relay.Send(drone.Points(kMission, waypoints));
  }

  static constexpr Vec2 kHomePlace{-40, -60};

 private:
  const Site site;
  EnvelopeBuilder drone;
  EnvelopeSender relay;
};

// The pilot stands 5 m east of the take-off point, with north to the right.
class FlatMapsTest : public testing::Test {
 public:
  static constexpr Vec2 kPilotPlace{5, 0};

  // Looks at the map until it shows what is wanted.
  testing::AssertionResult Sees(const std::function<bool(const Bitmap&)>& wanted) {
    constexpr int kLooks = 30;
    for (int look = 0; look < kLooks; ++look) {
      if (auto ran = orvane.Run(fmt::format("head 0 1.7 0 0 {}\nwait 0.4", kLookDownDeg)); !ran) return ran;
      if (wanted(orvane.Screenshot("flat_maps"))) return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "see screenshots/flat_maps.png";
  }

  testing::AssertionResult Sees(std::uint32_t rgb, const Vec2& metres) {
    return Sees([&](const Bitmap& picture) { return disc.Shows(picture, rgb, metres); });
  }

  // Until the ground is whole, and the belt that carries it at rest.
  testing::AssertionResult FindsDisc(std::uint32_t rgb) {
    return Sees([&](const Bitmap& picture) {
      const std::vector<Vec2> ground = PixelsOf(picture, rgb);
      const Disc before = std::exchange(disc, Disc::Around(ground));
      return disc.radius > 80 && disc.centre == before.centre && ground.size() > 2.5 * disc.radius * disc.radius;
    });
  }

  // A point on the line of sight through the map, `right` radii from its middle.
  std::string Towards(float right) const {
    constexpr Vec2 kMiddle{640, 360};
    const float focalPixels = kMiddle.y / std::tan(30 * Engine::kDegToRad);
    const Engine::Vec3 seen{disc.centre.x + right * disc.radius - kMiddle.x, kMiddle.y - disc.centre.y, focalPixels};
    const Engine::Vec3 point = Engine::Euler(kLookDownDeg, 0, 0) * (seen / focalPixels);
    return fmt::format("{} {} {}", point.x, point.y + 1.7F, point.z);
  }

  WebServer tiles;
  const Site site{.trueNorthDeg = 90, .location = kTakeOff};
  Flight flight{site};
  Program orvane{InFlight({.environment = {{"ORVANE_MAP_STREET_URL", tiles.Url("/street/{z}/{x}/{y}.png")},
                                           {"ORVANE_MAP_SATELLITE_URL", tiles.Url("/satellite/{z}/{x}/{y}.png")},
                                           {"ORVANE_AIRSPACE_URL", tiles.Url("/airspaces.geojson")},
                                           {"ORVANE_ANNOUNCEMENTS_URL", tiles.Url("/announcements.geojson")}}})};
  Disc disc;
};

TEST_F(FlatMapsTest, TheMarkersStandInTheirPlacesAlsoWhileTheTileServerStalls) {
  tiles.Reply("/street/", {.body = PlainTile(kStreet), .stall = true});
  ASSERT_TRUE(flight.TakeOff(orvane));
  flight.FlyTo({90, 70});
  ASSERT_TRUE(orvane.Run(fmt::format("head 0 1.7 0 0 {}\nexpect 100 m\nwait 1.5", kLookDownDeg)));
  const Bitmap stalled = orvane.Screenshot("flat_maps_stalled");
  tiles.Release();

  ASSERT_TRUE(FindsDisc(kStreet));
  EXPECT_THAT(PixelsOf(stalled, kStreet), testing::IsEmpty());
  EXPECT_TRUE(disc.Shows(stalled, kPilot, {0, 0}));
  EXPECT_TRUE(disc.Shows(stalled, kHome, Flight::kHomePlace - kPilotPlace));
  EXPECT_TRUE(disc.Shows(stalled, kDrone, Vec2(90, 70) - kPilotPlace));

  flight.FlyTo({-3000, 3000});
  ASSERT_TRUE(Sees(kDrone, {-125, 125})) << "no pointer on the rim";
  flight.SendMission({{100, 100}, {105, -50}, {50, -120}});
  ASSERT_TRUE(Sees(kWaypoint, {100, -50}));
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST_F(FlatMapsTest, TheMapCanBeCentredZoomedTurnedDraggedAndEnlarged) {
  tiles.Serve("/street/", PlainTile(kStreet));
  tiles.Serve("/satellite/", PlainTile(kSatellite));
  ASSERT_TRUE(flight.TakeOff(orvane));
  flight.FlyTo(Flight::kHomePlace + Vec2(0, 50));
  ASSERT_TRUE(FindsDisc(kStreet));

  ASSERT_TRUE(orvane.Run("click Map Settings\nclick Drone\nclick Zoom In\nclick Satellite Imagery"));
  ASSERT_TRUE(FindsDisc(kSatellite));
  ASSERT_TRUE(Sees(kHome, {0, -100}));
  ASSERT_TRUE(orvane.Run("click North Up"));
  ASSERT_TRUE(Sees(kHome, {-100, 0}));

  ASSERT_TRUE(
      orvane.Run(fmt::format("point {}\npress\nwait 0.3\npoint {}\nwait 2\nrelease", Towards(0), Towards(0.5F))));
  ASSERT_TRUE(Sees(kHome, {-100 + 0.5F * 1.6F * kRadiusMetres, 0}));

  ASSERT_TRUE(orvane.Run("click Big Map\nexpect-no Loading map"));
  // The ground shows between the demo town's buildings, which stand at their true height and hide some of it.
  ASSERT_TRUE(
      Sees([](const Bitmap& picture) { return PixelsOf(picture, kSatellite).size() > picture.pixels.size() / 8; }));
  EXPECT_EQ(orvane.Quit(), 0);
}

// Of the ground on either side of the small map's middle: west, east.
std::pair<std::size_t, std::size_t> SidesOf(const Bitmap& picture, const Disc& disc) {
  std::pair<std::size_t, std::size_t> counts;
  for (const Vec2& pixel : PixelsOf(picture, kStreet)) {
    const float right = (pixel.x - disc.centre.x) / disc.radius;
    if (right < -0.3F) ++counts.first;
    if (right > 0.3F) ++counts.second;
  }
  return counts;
}

// The share of pixels that are clearly red.
double RedShare(const Bitmap& picture) {
  constexpr int kClearly = 60;
  std::size_t count = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Pixel pixel = picture.At(x, y);
      count += pixel.r - std::max(pixel.g, pixel.b) > kClearly ? 1 : 0;
    }
  }
  return static_cast<double>(count) / picture.pixels.size();
}

// East of the pilot an active zone, west of the pilot one that is not, and a feature without a shape between them.
TEST_F(FlatMapsTest, LoadDrawsTheNearActiveZonesOnBothMapsAndReportsAServerError) {
  tiles.Serve("/street/", PlainTile(kStreet));
  tiles.Serve("/airspaces.geojson",
              Collection({Zone(site, {230, 0}, 200, true), R"({"type": "Feature", "properties": {"name": "No shape"}})",
                          Zone(site, {-220, 0}, 200, false)}));
  tiles.Serve("/announcements.geojson", Collection({}));
  ASSERT_TRUE(flight.TakeOff(orvane));
  ASSERT_TRUE(FindsDisc(kStreet));
  const auto [west, east] = SidesOf(orvane.Screenshot("flat_maps"), disc);
  const Engine::Vec3 eastwards = Engine::EulerAngles(Engine::LookRotation(site.ScenePoint(100, 0, 10) - site.head));
  // A level look takes the belt along.
  const std::string lookEast = fmt::format("head 0 1.7 0 {} 0\nwait 0.5", eastwards.y);
  const std::string lookBack = "head 0 1.7 0 0 0\nwait 0.5";
  ASSERT_TRUE(orvane.Run(lookEast));
  const double redBefore = RedShare(orvane.Screenshot("flat_maps_world"));
  ASSERT_TRUE(orvane.Run(lookBack));

  ASSERT_TRUE(orvane.Run("click Airspaces\nclick Load\nexpect Disable"));
  ASSERT_TRUE(orvane.Run(lookBack));
  EXPECT_TRUE(Sees([&](const Bitmap& picture) {
    const auto [westNow, eastNow] = SidesOf(picture, disc);
    return eastNow < east / 2 && westNow > west * 9 / 10;
  }));
  ASSERT_TRUE(orvane.Run(lookEast));
  EXPECT_GT(RedShare(orvane.Screenshot("flat_maps_world")), redBefore + 0.002) << "no net in the surroundings";
  EXPECT_THAT(orvane.Log(), testing::HasSubstr("Skipping feature 1"));
  EXPECT_TRUE(orvane.Run("expect-no Warning: Some data"));

  tiles.Reply("/airspaces.geojson", {.status = 500});
  EXPECT_TRUE(orvane.Run("click Disable\nclick Load\nexpect Warning: Some data could not be loaded"));
  EXPECT_EQ(orvane.Quit(), 0);
}

using SharedMarkersTest = BackendFixture;

// Only one program can have the telemetry port. The other takes its place from the demo, 10 m south of the take-off.
TEST_F(SharedMarkersTest, AMarkerDroppedInOneProgramShowsInAnotherUntilAllAreRemoved) {
  const TemporaryFolder otherData;
  LogIn(data.Path());
  LogIn(otherData.Path());
  Program pilot(InFlight(Online()));
  Flight flight({.location = kTakeOff, .drone = {0, 0, 5}});
  ASSERT_TRUE(pilot.Run("expect Set Drone Position"));
  Program observer({.environment = Online().environment,
                    .settings = R"({"IsEulaAccepted": true, "AutoSelectActivity": "Demo"})",
                    .dataFolder = otherData.Path()});
  ASSERT_TRUE(flight.TakeOff(pilot));
  flight.FlyTo({60, 73});

  ASSERT_TRUE(pilot.Run("click Markers\nclick Marker Settings\nclick Drop Marker\nexpect Distance: 98 m"));
  ASSERT_TRUE(observer.Run("expect Distance: 102 m\nexpect Direction: 36°"));
  ASSERT_TRUE(observer.Run("click Markers\nclick Marker Settings\nclick Remove Markers\nexpect-no Direction:"));
  ASSERT_TRUE(pilot.Run("expect-no Direction:"));
}

}  // namespace
}  // namespace Corvendale::Testing
