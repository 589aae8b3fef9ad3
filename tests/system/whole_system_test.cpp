#include <atomic>

#include "core/records/json.h"
#include "links/mavlink/families.h"
#include "mapkit/demo_area.h"
#include "tests/engine/support/pixels.h"
#include "tests/links/support/mavlink_drone.h"
#include "tests/support/waiting.h"
#include "tests/support/web/web_server.h"
#include "tests/system/support/backend_fixture.h"
#include "tests/system/support/calibration.h"
#include "tests/video/support/test_card.h"
#include "tests/video/support/video_peers.h"

namespace Corvendale::Testing {
namespace {

using Engine::Vec2;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kTrafficKey = "traffic-key-5c0ffee";
constexpr std::uint32_t kWaypoint = 0xA98BFF;
constexpr std::uint32_t kHighWarning = 0xFF8420;
constexpr float kLookDownDeg = 36;
constexpr float kAltitudeAgl = 10;
constexpr float kGroundElevation = 20;

// Clearly red, as the airspace is drawn on the map.
const auto IsRed = testing::Truly([](const Engine::Pixel& pixel) { return pixel.r - std::max(pixel.g, pixel.b) > 30; });

// Where the drone takes off, 5 m north of the pilot, with true north along the scene's z axis.
const Site kSite{.location = {MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude}};
// Where it hovers, so far east and north of the take-off.
constexpr Vec2 kHover{60, 73};

// A square airspace of class Prohibited around a point so far east and north of the take-off.
std::string Airspace(const Vec2& middle, float half) {
  Json ring = Json::array();
  for (const Vec2& corner : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1), Vec2(-1, -1)}) {
    const Location place = kSite.LocationAt(middle.x + corner.x * half, middle.y + corner.y * half);
    ring.push_back({place.Longitude, place.Latitude});
  }
  const Json zone{{"type", "Feature"},
                  {"geometry", {{"type", "Polygon"}, {"coordinates", {ring}}}},
                  {"properties",
                   {{"name", "Test zone"},
                    {"airspaceclass", "Prohibited"},
                    {"type", "P"},
                    {"active", true},
                    {"lowerMeters", 0},
                    {"upperMeters", 120}}}};
  return CompactJson(Json{{"type", "FeatureCollection"}, {"features", {zone}}});
}

// An aircraft at the drone's height 120 m north of a place, heading south-east.
// An aircraft that hangs in one place: with a speed, the markers would carry it on from a position that never changes.
std::string Traffic(const Vec2& drone) {
  const Location at = kSite.LocationAt(drone.x, drone.y + 120);
  return CompactJson(Json::array({{{"id", "N"},
                                   {"last_update", Clock::UnixMilliseconds() / 1000},
                                   {"altitude", kGroundElevation + kAltitudeAgl},
                                   {"course", 120},
                                   {"ground_speed", 0.0},
                                   {"latitude", at.Latitude},
                                   {"longitude", at.Longitude}}}));
}

// A DeltaQuad: MAVLink on its family's port and RTSP video from its camera.
class DeltaQuad {
 public:
  void Park() {
    link.Fly({.latitude = kSite.location.Latitude,
              .longitude = kSite.location.Longitude,
              .altitudeAgl = 0,
              .groundElevation = kGroundElevation,
              .homeLatitude = kSite.location.Latitude,
              .homeLongitude = kSite.location.Longitude,
              .heading = ParkedHeadingDeg(kSite),
              .flying = false});
  }

  // Flies to a place so far east and north of the take-off, on its way there or hovering.
  void FlyTo(const Vec2& metres, bool moving) {
    place = metres;
    const Location at = kSite.LocationAt(metres.x, metres.y);
    link.Fly({.latitude = at.Latitude,
              .longitude = at.Longitude,
              .altitudeAgl = kAltitudeAgl,
              .groundElevation = kGroundElevation,
              .homeLatitude = kSite.location.Latitude,
              .homeLongitude = kSite.location.Longitude,
              .heading = ParkedHeadingDeg(kSite),
              .north = moving ? 5.0 : 0.0,
              .east = moving ? 5.0 : 0.0});
  }

  void SendMission(std::initializer_list<Vec2> places) {
    std::vector<MavlinkDrone::Waypoint> waypoints;
    for (const Vec2& metres : places) {
      const Location at = kSite.LocationAt(metres.x, metres.y);
      waypoints.push_back({at.Latitude, at.Longitude, kAltitudeAgl});
    }
    link.SendMission(waypoints);
  }

  void FallSilent() { link.FallSilent(); }
  void Resume() { FlyTo(place, false); }

 private:
  RtspServer camera{RtspStream{.port = 8553, .path = "/stream1"}};
  MavlinkDrone link{Links::kDeltaQuad.localPort};
  Vec2 place{};
};

class WholeSystem : public BackendFixture {
 protected:
  WholeSystem() {
    LogIn(otherData.Path());
    tiles.Serve("/airspaces.geojson", Airspace({0, 150}, 60));
    tiles.Serve("/announcements.geojson", R"({"type": "FeatureCollection", "features": []})");
    traffic.Handle("/v1/uav", [this](const WebRequest&) { return WebReply{200, hasTraffic ? Traffic(kHover) : "[]"}; });
  }

  Launch Pilot() const {
    Launch launch = Online();
    launch.environment.insert({{"ORVANE_AIRSPACE_URL", tiles.Url("/airspaces.geojson")},
                               {"ORVANE_ANNOUNCEMENTS_URL", tiles.Url("/announcements.geojson")},
                               {"ORVANE_TRAFFIC_URL", traffic.Url("/")},
                               {"ORVANE_TRAFFIC_KEY", kTrafficKey}});
    launch.settings = R"({"EnableSafeSky": true, "LogSetting": {"MinimumLogLevel": "Debug", "LogEvents": true}})";
    return launch;
  }

  // Looks down at the map until it shows enough pixels of a colour.
  testing::AssertionResult MapShows(Program& orvane, std::uint32_t rgb, int tolerance, std::string_view name) {
    constexpr int kLeastPixels = 40;
    int seen = 0;
    const auto shows = [&] {
      EXPECT_TRUE(orvane.Run(fmt::format("head 0 1.7 0 0 {}\nwait 0.4", kLookDownDeg)));
      seen = CountPixels(orvane.Screenshot(name), IsColor(rgb, tolerance));
      return seen >= kLeastPixels;
    };
    if (PumpUntil(shows, 30s)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << seen << " pixels of " << std::hex << rgb << " in screenshots/" << name
                                       << ".png";
  }

  // Looks at the EFPV screen until the drone's camera picture is on it.
  testing::AssertionResult ShowsVideo(Program& orvane) {
    testing::AssertionResult seen = testing::AssertionFailure();
    const auto shows = [&] {
      EXPECT_TRUE(orvane.Run("head 0 1.7 0 0 0\nwait 0.5"));
      seen = ShowsTestCard(orvane.Screenshot("whole_system_video"));
      return static_cast<bool>(seen);
    };
    return PumpUntil(shows, 60s) ? testing::AssertionSuccess() : seen;
  }

  const TemporaryFolder otherData;
  WebServer tiles;
  // Its certificate comes from the backend's authority, which the program trusts.
  WebServer traffic{backend.Authority().Issue()};
  std::atomic<bool> hasTraffic = false;
};

TEST_F(WholeSystem, APilotFliesAMissionQuitsAndFindsEverythingKept) {
  {
    Program pilot(Pilot());
    // The licence comes first.
    ASSERT_TRUE(pilot.Run("expect End-user licence agreement\nclick Accept"));
    // The pilot logs in by typing.
    ASSERT_TRUE(
        pilot.Run(fmt::format("expect Log in with PIN\nclick Log in with password\ntype {}\nclick Enter\ntype "
                              "{}\nclick Enter\nexpect Account ID: 01234567-89ab-cdef-fedc-ba9876543210",
                              LoopbackBackend::kUsername, LoopbackBackend::kPassword)));
    // Flight, with a DeltaQuad standing on the ground.
    ASSERT_TRUE(pilot.Run("click Activities\nclick Flight\nexpect Set Drone Position"));
    DeltaQuad drone;
    drone.Park();
    ASSERT_TRUE(pilot.Run("expect Drone has been connected successfully"));
    // Calibration on it.
    ASSERT_TRUE(Calibrate(
        pilot, [&] { drone.Park(); }, kSite));
    // It takes off, and its camera's picture is on the EFPV screen.
    drone.FlyTo({0, 0}, true);
    ASSERT_TRUE(pilot.Run("click EFPV View\nexpect Exit EFPV"));
    ASSERT_TRUE(ShowsVideo(pilot));
    ASSERT_TRUE(pilot.Run("click Exit EFPV\nexpect Zoom In"));
    // It flies out to hover 60 m east and 73 m north of the take-off.
    for (int report = 0; report < 5; ++report) {
      drone.FlyTo({12.0F * report, 14.6F * report}, true);
      ASSERT_TRUE(pilot.Run("wait 0.2"));
    }
    drone.FlyTo(kHover, false);
    ASSERT_TRUE(pilot.Run("expect 10.0"));
    // The map, turned north up, shows the drone's mission.
    ASSERT_TRUE(pilot.Run("click Map Settings\nclick North Up\nclick Map Settings"));
    ASSERT_TRUE(pilot.Run(fmt::format("head 0 1.7 0 0 {}\nwait 0.4", kLookDownDeg)));
    EXPECT_EQ(CountPixels(pilot.Screenshot("whole_system_no_mission"), IsColor(kWaypoint, 6)), 0);
    drone.SendMission({kHover, {-40, 90}, {-60, -20}});
    ASSERT_TRUE(pilot.Run("expect You have new mission"));
    EXPECT_TRUE(MapShows(pilot, kWaypoint, 6, "whole_system_mission"));
    // The airspace north of the take-off is loaded onto it, in red.
    const int redBefore = CountPixels(pilot.Screenshot(), IsRed);
    ASSERT_TRUE(pilot.Run("click Airspaces\nclick Load\nexpect Disable\nexpect-no Warning: Some data"));
    EXPECT_TRUE(PumpUntil([&] {
      EXPECT_TRUE(pilot.Run(fmt::format("head 0 1.7 0 0 {}\nwait 0.4", kLookDownDeg)));
      return CountPixels(pilot.Screenshot("whole_system_airspace"), IsRed) > redBefore + 300;
    }));
    // An aircraft close north of the drone lights the ring's segment there.
    hasTraffic = true;
    EXPECT_TRUE(pilot.WaitForLog("CompassRingWarningEvent(Dir = North, Level = Level3"));
    EXPECT_TRUE(MapShows(pilot, kHighWarning, 10, "whole_system_traffic"));
    // Another pilot, on the demo 10 m south of the take-off, sees the marker that this one drops on the drone.
    {
      Program observer({.environment = Online().environment,
                        .settings = R"({"IsEulaAccepted": true, "AutoSelectActivity": "Demo"})",
                        .dataFolder = otherData.Path()});
      ASSERT_TRUE(observer.Run("expect-no Set Drone Position"));
      ASSERT_TRUE(pilot.Run("click Markers\nclick Marker Settings\nclick Drop Marker\nexpect Distance: 98 m"));
      ASSERT_TRUE(observer.Run("expect Distance: 102 m\nexpect Direction: 36°"));
      EXPECT_EQ(observer.Quit(), 0);
    }
    // The link is lost, and comes back.
    drone.FallSilent();
    ASSERT_TRUE(pilot.Run("expect CAUTION! Drone connection lost!"));
    pilot.Screenshot("whole_system_link_lost");
    drone.Resume();
    ASSERT_TRUE(pilot.Run("expect-no CAUTION! Drone connection lost!"));
    // The pilot quits.
    ASSERT_TRUE(pilot.Run("click QUIT\nexpect Confirm"));
    // It may end before it reports the line done.
    std::ignore = pilot.Run("click Confirm\nwait 60");
    EXPECT_EQ(pilot.Process().WaitForExit(), 0) << pilot.Process().Errors();
    EXPECT_THAT(pilot.Log(), HasSubstr("Received quit request with reason: UserInitiated."));
  }
  // On the next start the licence stays accepted, the pilot logged in and the map north up.
  Launch again = Pilot();
  again.settings.clear();
  Program pilot(again);
  ASSERT_TRUE(
      pilot.Run("expect Flight\nexpect-no End-user licence agreement\nclick Authorization\n"
                "expect Account ID: 01234567-89ab-cdef-fedc-ba9876543210"));
  EXPECT_EQ(pilot.Quit(), 0);
  const std::string log = pilot.Log();
  EXPECT_THAT(log.substr(log.rfind("Application: Orvane")), HasSubstr("Visibility = False, Target = CompassNorth"));
}

// The share of the pixels that clearly differ.
double Difference(const Engine::Bitmap& a, const Engine::Bitmap& b) {
  constexpr int kClearly = 40;
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) count += std::abs(a.pixels[i].g - b.pixels[i].g) > kClearly;
  return static_cast<double>(count) / static_cast<double>(a.pixels.size());
}

// With the new marker system or without it.
class WholeSystemDemo : public testing::TestWithParam<bool> {};

TEST_P(WholeSystemDemo, PlaysInEveryViewAndMarksTheDrone) {
  const bool newMarkers = GetParam();
  Program orvane({.settings = CompactJson({{"IsEulaAccepted", true},
                                           {"AutoSelectActivity", "Demo"},
                                           {"ExperimentalNewMarkerSystemUsed", newMarkers},
                                           {"LogSetting", {{"MinimumLogLevel", "Debug"}, {"LogEvents", true}}}}),
                  .size = "640x360"});
  const auto lookAhead = [&](const std::string& name) {
    EXPECT_TRUE(orvane.Run("head 0 1.7 0 0 0\nwait 0.5"));
    return orvane.Screenshot(fmt::format("whole_system_demo_{}_{}", newMarkers ? "new" : "old", name));
  };
  // The demo starts by itself, and plays.
  ASSERT_TRUE(orvane.Run("expect Transmitter connected successfully\nexpect-no Set Drone Position"));
  ASSERT_TRUE(orvane.Run("expect No video\nclick Play\nexpect Stop\nexpect-no No video"));
  // Its drone stays connected for longer than the connection monitor waits for a sign of it.
  ASSERT_TRUE(orvane.Run("wait 7\nexpect-no Connection lost!"));
  // Normal View: the room, with the belt and the map.
  const Engine::Bitmap normal = lookAhead("normal");
  // Sky View puts the pilot in the sky, without the map's buttons.
  ASSERT_TRUE(orvane.Run("click Sky View\nexpect Exit Sky View\nexpect-no Zoom In"));
  EXPECT_TRUE(PumpUntil([&] { return Difference(lookAhead("sky"), normal) > 0.1; }));
  ASSERT_TRUE(orvane.Run("click Exit Sky View\nexpect Zoom In\nexpect-no Exit"));
  // EFPV View shows the drone's video.
  ASSERT_TRUE(orvane.Run("click EFPV View\nexpect Exit EFPV\nexpect-no No video"));
  EXPECT_TRUE(PumpUntil([&] { return Difference(lookAhead("efpv"), normal) > 0.1; }));
  ASSERT_TRUE(orvane.Run("click Exit EFPV\nexpect Zoom In\nexpect-no Exit"));
  // The big map, and back.
  ASSERT_TRUE(orvane.Run("click Big Map\nexpect-no Loading map"));
  ASSERT_TRUE(orvane.WaitForLog("ViewModeChangeEvent(ViewMode = BigMap"));
  EXPECT_TRUE(PumpUntil([&] { return Difference(lookAhead("big_map"), normal) > 0.1; }));
  ASSERT_TRUE(orvane.Run("click Big Map"));
  ASSERT_TRUE(orvane.WaitForLog("ViewModeChangeEvent(ViewMode = Normal"));
  // A marker dropped on the flying drone tells where it is.
  ASSERT_TRUE(orvane.Run("click Markers\nclick Marker Settings\nclick Drop Marker\nexpect Distance:"));
  lookAhead("marker");
  EXPECT_EQ(orvane.Quit(), 0);
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("] [E] [")));
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("New drone connection state: Disconnected")));
}

INSTANTIATE_TEST_SUITE_P(Markers, WholeSystemDemo, testing::Bool(),
                         [](const auto& info) { return info.param ? "NewMarkers" : "OldMarkers"; });

}  // namespace
}  // namespace Corvendale::Testing
