#include <atomic>

#include <protozero/pbf_writer.hpp>
#define ZLIB_CONST
#include <zlib.h>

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

// So many zero bytes packed as gzip or as zlib data, in pieces of 1 MB that are each flushed whole, so that every
// piece after the first packs to the same bytes and a gigabyte takes a moment.
std::string PackedZeros(std::size_t size, bool gzip) {
  constexpr std::size_t kPiece = 1 << 20;
  const std::string zeros(kPiece, '\0');
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + (gzip ? 16 : 0), 9, Z_DEFAULT_STRATEGY);
  const auto pack = [&](std::size_t bytes, int flush) {
    std::string out(deflateBound(&stream, bytes) + 64, '\0');
    stream.next_in = reinterpret_cast<const Bytef*>(zeros.data());
    stream.avail_in = bytes;
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = out.size();
    deflate(&stream, flush);
    out.erase(out.size() - stream.avail_out);
    return out;
  };
  std::string packed = pack(std::min(size, kPiece), Z_FULL_FLUSH);
  std::size_t left = size - std::min(size, kPiece);
  for (std::string piece; left > kPiece; left -= kPiece) {
    if (piece.empty()) piece = pack(kPiece, Z_FULL_FLUSH);
    packed += piece;
  }
  packed += pack(left, Z_FINISH);
  deflateEnd(&stream);
  // The check at the end covers only what the packer saw, so it is written anew.
  uLong crc = crc32(0, nullptr, 0);
  uLong adler = adler32(0, nullptr, 0);
  for (std::size_t done = 0; done < size; done += kPiece) {
    const auto bytes = static_cast<uInt>(std::min(kPiece, size - done));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), bytes);
    adler = adler32(adler, reinterpret_cast<const Bytef*>(zeros.data()), bytes);
  }
  std::string check;
  if (gzip) {
    for (const uLong value : {crc, static_cast<uLong>(size & 0xFFFFFFFF)}) {
      for (int shift = 0; shift < 32; shift += 8) check += static_cast<char>(value >> shift & 0xFF);
    }
  } else {
    for (int shift = 24; shift >= 0; shift -= 8) check += static_cast<char>(adler >> shift & 0xFF);
  }
  packed.replace(packed.size() - check.size(), check.size(), check);
  return packed;
}

// A black picture, `side` pixels square, in a PNG file of some 190 KB at 8192.
std::string LargePng(std::uint32_t side) {
  const auto chunk = [](std::string_view type, const std::string& data) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(data.size() >> shift & 0xFF);
    bytes += std::string(type) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 4), bytes.size() - 4);
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(crc >> shift & 0xFF);
    return bytes;
  };
  std::string header;
  for (int i = 0; i < 2; ++i) {
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(side >> shift & 0xFF);
  }
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits of red, green and blue
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) +
         chunk("IDAT", PackedZeros(static_cast<std::size_t>(side) * (1 + 3 * side), false)) + chunk("IEND", "");
}

// A building tile of one footprint whose outline zigzags through so many corners, gzipped.
std::string ZigzagBuildingTile(std::uint32_t corners) {
  std::string bytes;
  {
    protozero::pbf_writer tile(bytes);
    protozero::pbf_writer layer(tile, 3);
    layer.add_string(1, "building");
    {
      protozero::pbf_writer feature(layer, 2);
      feature.add_enum(3, 3);
      std::vector<std::uint32_t> geometry{9, 0, 0, (corners - 1) << 3U | 2U};
      geometry.reserve(2 * corners + 2);
      for (std::uint32_t i = 1; i < corners; ++i) geometry.insert(geometry.end(), {i % 2 == 1 ? 2U : 1U, 2});
      feature.add_packed_uint32(4, geometry.begin(), geometry.end());
    }
    layer.add_uint32(5, 4096);
  }
  const TemporaryFolder folder;
  gzFile file = gzopen((folder / "packed").c_str(), "wb");
  gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(file);
  return ReadFile(folder / "packed");
}

// Tiles that no map can show: street pictures of 8192 pixels a side, and building tiles that are a gzip bomb of 1 MB
// that unpacks to 1 GB, or one outline of 10 million or of a million corners. Each kind is refused, with a word in
// the log, before it takes the memory it asks for.
TEST(HostileTiles, AreRefusedBeforeTheyTakeTheirMemory) {
  // ASan keeps a quarter of a gigabyte of freed blocks from reuse; without it the program grows by some 50 MB at the
  // highest, and by half a gigabyte if it unpacks the bomb whole.
#ifdef __SANITIZE_ADDRESS__
  constexpr double kMostGrowthMegabytes = 400;
#else
  constexpr double kMostGrowthMegabytes = 160;
#endif
  WebServer tiles;
  tiles.Reply("/street/", {.body = LargePng(8192), .stall = true});
  const std::string bomb = PackedZeros(std::size_t{1} << 30, true);
  const std::string outlines[] = {ZigzagBuildingTile(10'000'000), ZigzagBuildingTile(1'000'000)};
  std::atomic<int> served = 0;
  tiles.Handle("/buildings/", [&](const WebRequest&) {
    const int kind = served++ % 3;
    return WebReply{.body = kind == 0 ? bomb : outlines[kind - 1], .stall = true};
  });
  Program orvane(InFlight({.environment = {{"ORVANE_MAP_STREET_URL", tiles.Url("/street/{z}/{x}/{y}.png")},
                                           {"ORVANE_MAP_BUILDINGS_URL", tiles.Url("/buildings/{z}/{x}/{y}.pbf")}}}));
  Flight flight({.location = kTakeOff});
  ASSERT_TRUE(flight.TakeOff(orvane));
  ASSERT_TRUE(orvane.Run(fmt::format("head 0 1.7 0 0 {}", kLookDownDeg)));
  const double calmMegabytes = orvane.SettledMegabytes();
  orvane.PeakMegabytes();
  const std::size_t asked = tiles.Requests().size();
  tiles.Release();

  for (const char* reason : {"The tile is no PNG or JPEG picture of 2 to 1024 pixels a side",
                             "The gzip data unpacks to too much", "The vector tile has more than 100000 corners"}) {
    EXPECT_TRUE(orvane.WaitForLog(fmt::format("[W] [TileMap] Skipping tiles: {}", reason))) << asked;
  }
  EXPECT_LT(orvane.SettledMegabytes(), calmMegabytes + kMostGrowthMegabytes);
  EXPECT_LT(orvane.PeakMegabytes(), calmMegabytes + kMostGrowthMegabytes) << "at the highest";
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

  // The pilot sees the marker's information on the small map and on the world-size map laid over the ground.
  const auto pilotsMarkers = [&] {
    const std::vector<std::string> texts = pilot.Lines("texts");
    return std::count_if(texts.begin(), texts.end(),
                         [](const std::string& text) { return text.find("Direction:") != std::string::npos; });
  };
  ASSERT_TRUE(pilot.Run("click Markers\nclick Marker Settings\nclick Drop Marker\nexpect Distance: 98 m"));
  ASSERT_TRUE(observer.Run("expect Distance: 102 m\nexpect Direction: 36°"));
  EXPECT_EQ(pilotsMarkers(), 2);
  ASSERT_TRUE(observer.Run("click Markers\nclick Marker Settings\nclick Remove Markers\nexpect-no Direction:"));
  // The backend's removal reaches the small map; the world-size map keeps what was placed on this device.
  for (int look = 0; look < 75 && pilotsMarkers() != 1; ++look) ASSERT_TRUE(pilot.Run("wait 0.2"));
  EXPECT_EQ(pilotsMarkers(), 1);
  ASSERT_TRUE(pilot.Run("click Remove Markers\nexpect-no Direction:"));
}

}  // namespace
}  // namespace Corvendale::Testing
