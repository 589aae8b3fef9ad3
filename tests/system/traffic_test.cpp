/*
 * Plays the traffic service with a local web server, points the program to it through environment
 * variables, gives it a drone over the telemetry port, and checks the recorded requests, the log
 * and the pixels of screenshots. One table of neighbours feeds both the server's answers and the
 * expected results. Pixel checks find the small map by its ground colour and then sample the ring
 * around it. The test of distances needs no traffic and reads labels from the scene's texts.
 */
#include <atomic>

#include "core/geo/location.h"
#include "core/records/json.h"
#include "engine/math/color.h"
#include "tests/support/waiting.h"
#include "tests/support/web/web_server.h"
#include "tests/system/support/calibration.h"
#include "tests/system/support/program.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kKey = "traffic-key-93e1d7";
constexpr Location kDrone{45, 0};

// One aircraft 2 km away in each of the eight directions, clockwise from north.
std::string EightAircraft() {
  constexpr const char* kIds[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  Json answer = Json::array();
  for (int i = 0; i < 8; ++i) {
    // For i = 1 this is 45 degrees, which puts the aircraft 1414 m east and 1414 m north, as the
    // sine gives x and the cosine y.
    const double bearing = i * 45 * std::numbers::pi / 180;
    const Location at =
        LocationCartesian(2000 * std::sin(bearing), 2000 * std::cos(bearing), kDrone.ToMercator()).ToLocation();
    answer.push_back({{"id", kIds[i]},
                      {"last_update", 1'800'000'000},
                      {"altitude", 150},
                      {"course", 180},
                      {"latitude", at.Latitude},
                      {"longitude", at.Longitude}});
  }
  return CompactJson(answer);
}

TEST(TrafficService, ThePilotsDroneIsReportedAndTheServiceMayFailUntilItRefusesTheKey) {
  CertificateAuthority authority;
  WebServer server(authority.Issue());
  std::atomic<int> polls = 0;
  server.Handle("/v1/uav", [&](const WebRequest&) {
    // Counted before the switch, so the first request is case 1. The good list comes third, and
    // the program gets it only if it polls on after an error status and an unreadable body. Every
    // request from the fourth on is refused.
    switch (++polls) {
      case 1:
        return WebReply{500, "down for maintenance"};
      case 2:
        return WebReply{200, "\x01garbage"};
      case 3:
        return WebReply{200, EightAircraft()};
      default:
        // The reply repeats the key, so the check that the log lacks it also covers text that came
        // from the server.
        return WebReply{401, std::string("no such key: ") + kKey};
    }
  });
  Program orvane({.environment = {{"ORVANE_TRAFFIC_URL", server.Url("/")},
                                  {"ORVANE_TRAFFIC_KEY", kKey},
                                  {"SSL_CERT_FILE", authority.File().string()}},
                  .settings = R"({"EnableSafeSky": true, "LogSetting": {"MinimumLogLevel": 1, "LogEvents": true}})",
                  .size = "320x180"});
  ASSERT_TRUE(orvane.Run("wait 0"));
  EnvelopeSender sender;
  EnvelopeBuilder drone;
  sender.Send(drone.Vehicle("name: 'Kestrel'"));
  sender.Send(
      drone.Telemetry("latitude: 45 longitude: 0 altitude_wgs84: 147.14 altitude_agl: 20 heading_deg: 10 "
                      "velocity_x: 3 velocity_y: 4"));

  ASSERT_TRUE(orvane.WaitForLog("[E] [SafeSkyConnector] Invalid API key, stopping..."));
  // Time for a fifth poll to show itself. Without it the count below could be 4 merely because the
  // next one was not yet due.
  ASSERT_TRUE(orvane.Run("wait 4"));

  EXPECT_EQ(polls, 4) << "polling stops at the refused key";
  const WebRequest request = server.Requests().front();
  EXPECT_EQ(request.target, "/v1/uav?return_nearby_traffic=true&rad=20000");
  EXPECT_EQ(request.headers.at("x-api-key"), kKey);
  const Json drone0 = ParseJson(request.body).at(0);
  std::string id;
  AppendText(id, drone.Id().ToGuid());
  EXPECT_EQ(drone0.at("id"), id.substr(0, 15));
  EXPECT_EQ(drone0.at("latitude"), 45.0);
  EXPECT_EQ(drone0.at("altitude"), 100) << "147.14 m above the ellipsoid is 100 m above the sea here";
  // The heading that was sent, not the direction of the velocity: (3, 4) points 37 or 53 degrees
  // off north, whichever axis is north. Its length gives the speed of 5.
  EXPECT_EQ(drone0.at("course"), 10);
  EXPECT_EQ(drone0.at("ground_speed"), 5);

  const std::string log = orvane.Log();
  EXPECT_THAT(log, HasSubstr("[E] [SafeSkyConnector] down for maintenance"));
  EXPECT_THAT(log, HasSubstr("[E] [SafeSkyConnector] The traffic service gave an answer that is not a list"));
  for (const char* aircraft : {"N", "NE", "E", "SE", "S", "SW", "W", "NW"}) {
    // The comma after the id keeps N from matching NE or NW. The instant is last_update in
    // milliseconds, 1'800'000'000 * 1000.
    EXPECT_THAT(log, HasSubstr(fmt::format("Event: SafeSkyTrafficEvent(Instant = 1800000000000, Id = {},", aircraft)));
  }
  EXPECT_THAT(log, Not(HasSubstr(kKey)));
  EXPECT_EQ(orvane.Quit(), 0);
}

// Around a drone whose pilot has true north 60 degrees off the scene's z axis and which flies west-north-west (course
// 300): one aircraft in each direction, at the level that its height and course give.
struct Neighbour {
  const char* id;
  const char* direction;
  double bearingDeg;
  double metres;
  int altitude;  // above the sea; the drone is at 0
  int course;
  const char* level;
};

// Course 120 is opposite to the drone's 300: at 120 m away and 20 m up it gives Level3, where the
// drone's own course gives Level0. Adjacent directions have different levels, so a ring turned by
// one segment fails the colour checks.
constexpr Neighbour kNeighbours[] = {
    {"N", "North", 0, 120, 20, 120, "Level3"},   {"NE", "NorthEast", 45, 120, 20, 300, "Level0"},
    {"E", "East", 90, 600, 100, 120, "Level2"},  {"SE", "SouthEast", 135, 120, 500, 120, "Level1"},
    {"S", "South", 180, 120, 20, 120, "Level3"}, {"SW", "SouthWest", 225, 120, 20, 300, "Level0"},
    {"W", "West", 270, 600, 100, 120, "Level2"}, {"NW", "NorthWest", 315, 120, 500, 120, "Level1"},
};

std::string Neighbours(const Site& site) {
  Json answer = Json::array();
  for (const Neighbour& n : kNeighbours) {
    const double bearing = n.bearingDeg * std::numbers::pi / 180;
    const Location at = site.LocationAt(n.metres * std::sin(bearing), n.metres * std::cos(bearing));
    // Built anew for each request with the present time in whole seconds, so that the aircraft do
    // not grow old while the test runs.
    answer.push_back({{"id", n.id},
                      {"last_update", Clock::UnixMilliseconds() / 1000},
                      {"altitude", n.altitude},
                      {"course", n.course},
                      {"ground_speed", 15.0},
                      {"turn_rate", nullptr},
                      {"call_sign", nullptr},
                      {"latitude", at.Latitude},
                      {"longitude", at.Longitude}});
  }
  return CompactJson(answer);
}

constexpr std::uint32_t kMapGround = 0x9CC8E6;  // of the small map without tiles

std::uint32_t LevelColour(std::string_view level) {
  if (level == "Level0") return 0x4ADE80;
  if (level == "Level1") return 0xFDE047;
  if (level == "Level2") return 0xFFB020;
  return 0xFF8420;
}

struct Disc {
  Engine::Vec2 centre;
  float radius;
};

// The small map in a picture.
Disc FindMap(const Engine::Bitmap& picture) {
  // The bounds start inside out, so the first match sets both. Every pixel of this colour counts,
  // so one outside the map would widen the box and shift the centre. With no match the radius
  // comes out negative: -360 for a picture of 1280 by 720.
  Engine::Vec2 low(picture.width, picture.height);
  Engine::Vec2 high(0, 0);
  const auto ground = IsColor(kMapGround, 4);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (!testing::Matches(ground)(picture.At(x, y))) continue;
      low = glm::min(low, Engine::Vec2(x, y));
      high = glm::max(high, Engine::Vec2(x, y));
    }
  }
  return {(low + high) / 2.0F, std::max(high.x - low.x, high.y - low.y) / 2};
}

// How many pixels of a colour lie on the compass ring around the small map, within 15 degrees of a bearing that is
// measured clockwise from the top of the picture.
int RingPixels(const Engine::Bitmap& picture, std::uint32_t rgb, double bearingDeg) {
  const auto [centre, radius] = FindMap(picture);
  const auto wanted = IsColor(rgb, 10);
  int count = 0;
  // 61 angles at some 20 distances make about 1250 samples. These are counted, not distinct
  // pixels: at a radius of 50, half a degree is less than half a pixel, so neighbouring samples
  // often round to the same one. The callers' limit of 40 is in samples.
  for (double deg = bearingDeg - 15; deg <= bearingDeg + 15; deg += 0.5) {
    const double rad = deg * std::numbers::pi / 180;
    for (float out = 1.0F; out <= 1.2F; out += 0.01F) {
      const int x = static_cast<int>(std::lround(centre.x + out * radius * std::sin(rad)));
      // Minus, because y grows downwards: bearing 0 lies above the centre.
      const int y = static_cast<int>(std::lround(centre.y - out * radius * std::cos(rad)));
      // The ring reaches 1.2 radii from the centre and can leave the picture, so the bounds are
      // tested before the pixel is read.
      if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && testing::Matches(wanted)(picture.At(x, y))) {
        ++count;
      }
    }
  }
  return count;
}

// What the log says of the ring segment of one direction, last.
std::string LastRingWarning(const std::string& log, std::string_view direction) {
  const std::string mark = fmt::format("CompassRingWarningEvent(Dir = {},", direction);
  // The last event holds the latest state of the segment. The comma in the mark keeps North from
  // matching NorthEast, and with no event the result is empty, which equals no expected text.
  const auto at = log.rfind(mark);
  if (at == std::string::npos) return {};
  return log.substr(at, log.find(')', at) - at + 1);
}

TEST(TrafficService, AircraftAllAroundLightTheirSegmentsAndStandOnTheMap) {
  CertificateAuthority authority;
  WebServer server(authority.Issue());
  const Site site{.trueNorthDeg = 60};
  server.Handle("/v1/uav", [&](const WebRequest&) { return WebReply{200, Neighbours(site)}; });
  Program orvane(InFlight({.environment = {{"ORVANE_TRAFFIC_URL", server.Url("/")},
                                           {"ORVANE_TRAFFIC_KEY", kKey},
                                           {"SSL_CERT_FILE", authority.File().string()}},
                           .settings = R"({"EnableSafeSky": true, "LogSetting": {"MinimumLogLevel": 1,
                                           "LogEvents": true}})"}));
  EnvelopeBuilder drone;
  ASSERT_TRUE(Calibrate(orvane, drone, site));
  EnvelopeSender sender;
  sender.Send(drone.Vehicle());
  // It keeps still, and must say so now and then to stay connected.
  const auto Report = [&] {
    // Heading -60 is the course 300 for which the levels in the table hold.
    sender.Send(
        drone.Telemetry("latitude: {} longitude: {} altitude_agl: 10 heading_deg: -60 is_armed: true is_flying: true",
                        site.location.Latitude, site.location.Longitude));
  };
  for (int report = 0; report < 5; ++report) {
    Report();
    ASSERT_TRUE(orvane.Run("wait 0.2"));
  }
  ASSERT_TRUE(orvane.WaitForLog("Event: SafeSkyTrafficEvent(Instant"));
  // The small map starts centred on the pilot; the ring still tells what is around the drone.
  ASSERT_TRUE(orvane.Run("head 0 1.7 0 0 36\nwait 1"));
  const Engine::Bitmap aroundPilot = orvane.Screenshot("traffic_around_pilot");
  for (const Neighbour& n : kNeighbours) {
    EXPECT_GT(RingPixels(aroundPilot, LevelColour(n.level), n.bearingDeg), 40) << n.direction;
  }

  Report();
  // The ring is measured around the drone, so the expected bearings stay as they were with the map
  // centred on the pilot. The head takes the same pose before each picture.
  ASSERT_TRUE(orvane.Run("click Map Settings\nclick Drone\nclick Map Settings\nhead 0 1.7 0 0 36\nwait 1"));
  const Engine::Bitmap northUp = orvane.Screenshot("traffic");
  for (const Neighbour& n : kNeighbours) {
    EXPECT_GT(RingPixels(northUp, LevelColour(n.level), n.bearingDeg), 40) << n.direction;
  }

  Report();
  ASSERT_TRUE(orvane.Run("click Map Settings\nclick North Up\nclick Map Settings\nhead 0 1.7 0 0 36\nwait 1"));
  // The ring, and the map on it, turn to true north; each aircraft stays in its segment.
  const Engine::Bitmap trueNorth = orvane.Screenshot("traffic_true_north");
  for (const Neighbour& n : kNeighbours) {
    // The whole ring is turned by 60: east is looked for at 150, and north-west at 375, which sine
    // and cosine take as 15.
    EXPECT_GT(RingPixels(trueNorth, LevelColour(n.level), n.bearingDeg + site.trueNorthDeg), 40) << n.direction;
  }

  const std::string log = orvane.Log();
  for (const Neighbour& n : kNeighbours) {
    // The text must match whole, with a count of 1, so an aircraft put into a neighbouring segment
    // fails it. Level0 is reported too, as for NorthEast.
    EXPECT_EQ(LastRingWarning(log, n.direction),
              fmt::format("CompassRingWarningEvent(Dir = {}, Level = {}, Count = 1)", n.direction, n.level));
  }
  EXPECT_THAT(log, Not(HasSubstr(kKey)));
  EXPECT_EQ(orvane.Quit(), 0);
}

// The drone 50 m from where it took off, 30 m north and 40 m east, with true north off the scene's axis: the line from
// there tells the distance, and the range arcs on either side of it theirs.
TEST(Distances, TheLinesAndArcsTellTheTrueDistance) {
  const Site site{.trueNorthDeg = 60};
  Program orvane(InFlight());
  EnvelopeBuilder drone;
  ASSERT_TRUE(Calibrate(orvane, drone, site));
  EnvelopeSender sender;
  // It takes off, flies there and stops, so that the prediction no longer leads it.
  for (int report = 0; report < 20; ++report) {
    // Reports 0 to 4 are at the take-off point, 5 to 14 at the far one with a velocity, and 15 to
    // 19 there without. 40 and 30 make the distance of 50, and 4 and 3 a speed of 5 in the same
    // direction.
    const bool isAway = report >= 5;
    const bool isMoving = report < 15;
    const Location at = site.LocationAt(isAway ? 40 : 0, isAway ? 30 : 0);
    sender.Send(drone.Telemetry(
        "latitude: {} longitude: {} home_latitude: {} home_longitude: {} altitude_agl: 10 is_armed: true "
        "is_flying: true velocity_x: {} velocity_y: {} velocity_z: 0",
        at.Latitude, at.Longitude, site.location.Latitude, site.location.Longitude, isMoving ? 4 : 0,
        isMoving ? 3 : 0));
    ASSERT_TRUE(orvane.Run("wait 0.2"));
  }
  // Half way along the line, (40, 30) / 2. The heading to it is computed, because true north is 60
  // degrees off the scene's axis.
  const Engine::Vec3 seen = site.ScenePoint(20, 15) - site.head;
  ASSERT_TRUE(orvane.Run(fmt::format("head 0 1.7 0 {} 12\nwait 2", Engine::Heading(seen))));
  orvane.Screenshot("distances");
  const std::vector<std::string> texts = orvane.Texts();
  for (const char* label : {"50.0", "50 m", "75 m"}) EXPECT_THAT(texts, testing::Contains(label));
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST(TrafficService, NothingIsPolledWithTheSwitchOff) {
  CertificateAuthority authority;
  WebServer server(authority.Issue());
  // The address, the key and the certificate are given but no settings, so the switch is left at
  // its default, which the awaited log line shows to be off.
  Program orvane({.environment = {{"ORVANE_TRAFFIC_URL", server.Url()},
                                  {"ORVANE_TRAFFIC_KEY", kKey},
                                  {"SSL_CERT_FILE", authority.File().string()}},
                  .size = "320x180"});
  ASSERT_TRUE(orvane.WaitForLog("[I] [SafeSkyConnector] SafeSky disabled"));
  EnvelopeSender sender;
  EnvelopeBuilder drone;
  sender.Send(drone.Vehicle());
  sender.Send(drone.Telemetry("latitude: 45 longitude: 0"));
  ASSERT_TRUE(orvane.Run("wait 4"));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(orvane.Quit(), 0);
}

}  // namespace
}  // namespace Corvendale::Testing
