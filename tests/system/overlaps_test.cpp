#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <tuple>

#include <fmt/format.h>

#include "core/records/json.h"
#include "engine/math/color.h"
#include "engine/render/bitmap.h"
#include "tests/support/web/web_server.h"
#include "tests/system/support/calibration.h"
#include "tests/system/support/program.h"
#include "tests/system/support/virtual_desktop.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using testing::IsEmpty;

constexpr const char* kInDemo = R"({"IsEulaAccepted": true, "AutoSelectActivity": "Demo"})";
constexpr const char* kInFlight = R"({"IsEulaAccepted": true, "AutoSelectActivity": "Flight"})";
// Where the head looks.
constexpr const char* kAhead = "head 0 1.7 0 0 0\nwait 0.5";
constexpr const char* kAtTheBelt = "head 0 1.7 0 0 50\nwait 0.8";
// The drone high in view, with its panel under the HUD's corners.
constexpr const char* kDroneHigh = "head 0 1.7 0 0 14\nwait 1.5";
constexpr const char* kAtTheTable = "head 0 1.7 0 0 40\nwait 0.8";
// Glancing between the drone ahead and the belt: the belt's top edge, then its modes row, come under the drone's
// panels.
constexpr const char* kGlanceDown = "head 0 1.7 0 0 20\nwait 0.8";
constexpr const char* kGlanceHalfway = "head 0 1.7 0 0 28\nwait 0.8";
// Most of the way down, where the belt's top comes to the view's bottom edge.
constexpr const char* kGlanceMostOfTheWay = "head 0 1.7 0 0 35\nwait 0.8";
// Turned left of a marker dropped by the drone ahead, which so stands towards the right of the view, and glancing down
// from there.
constexpr const char* kAtTheMarker = "head 0 1.7 0 -28 7\nwait 1.5";
constexpr const char* kGlanceDownFromTheMarker = "head 0 1.7 0 -28 20\nwait 0.8";
constexpr const char* kGlanceHalfwayFromTheMarker = "head 0 1.7 0 -28 28\nwait 0.8";
// Where the last click left it.
constexpr const char* kStill = "wait 0.3";

// A state of the program: the lines that reach it from the one before, where the head then looks, and what it looks
// at, the object under which all that is shown must stand whole in view.
struct State {
  const char* name;
  const char* lines;
  const char* look = kAhead;
  const char* whole = nullptr;
  // What must be shown there, not faded away, as nothing lies before it.
  const char* shown = nullptr;
  bool overlapsChecked = true;
};

// The program at each size a pilot's display may have.
class Overlaps : public testing::TestWithParam<const char*> {
 public:
  Launch At(const char* settings) const { return {.settings = settings, .size = GetParam()}; }

  // Expects nothing to lie over anything else in any of the states, nor what the state looks at to be cut at the
  // view's edge. Each is kept as a screenshot named after the walk, the state and the size.
  void Walk(Program& orvane, std::string_view walk, std::initializer_list<State> states) const {
    for (const State& state : states) {
      ASSERT_TRUE(orvane.Run(state.lines)) << state.name;
      ASSERT_TRUE(orvane.Run(state.look)) << state.name;
      const std::string name = fmt::format("overlaps_{}_{}_{}", walk, state.name, GetParam());
      // The picture follows the check at once, so that it shows what was checked.
      std::vector<std::string> overlaps = state.overlapsChecked ? orvane.Lines("overlaps") : std::vector<std::string>();
      std::vector<std::string> cut =
          state.whole ? orvane.Lines(fmt::format("clipped {}", state.whole)) : std::vector<std::string>();
      const std::vector<std::string> places =
          state.shown ? orvane.Lines(fmt::format("places {}", state.shown)) : std::vector<std::string>();
      orvane.Screenshot(name);
      // Where everything stood, to tell what brought about an overlap that comes only now and then.
      const bool overlapped =
          std::ranges::any_of(overlaps, [](const std::string& line) { return line.find(" overlaps ") != line.npos; });
      const std::vector<std::string> everything = overlapped ? orvane.Lines("places") : std::vector<std::string>();
      if (state.shown) {
        EXPECT_TRUE(
            std::ranges::any_of(places, [&](const std::string& line) { return line.find(state.shown) != line.npos; }))
            << state.shown << " is not shown in " << name;
      }
      std::erase_if(overlaps, [](const std::string& line) { return line.find(" overlaps ") == std::string::npos; });
      std::erase_if(cut, [](const std::string& line) { return line.find(" is cut at the ") == std::string::npos; });
      EXPECT_THAT(overlaps, IsEmpty()) << name;
      for (const std::string& line : everything) fmt::print("{}\n", line);
      EXPECT_THAT(cut, IsEmpty()) << name;
    }
  }
};

TEST_P(Overlaps, StartUp) {
  Program orvane(At(""));
  Walk(orvane, "start",
       {
           {"licence", "expect End-user licence agreement\nwait 0.5"},
           {"activities", "click Accept\nexpect Demo", kStill},
           {"authorization", "click Authorization\nexpect The device is authorized", kStill},
           {"activities_ahead", "click Activities\nexpect Demo\nwait 1"},
       });
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST_P(Overlaps, Demo) {
  Program orvane(At(kInDemo));
  Walk(orvane, "demo",
       {
           {"room", "expect-no Set Drone Position\nwait 1"},
           // A level head has the modes row in view.
           {"playing", "click Play\nexpect Stop\nwait 3", kAhead, "Modes area"},
           {"drone_high", "wait 0", kDroneHigh},
           {"glance_down", "wait 0", kGlanceDown},
           {"glance_halfway", "wait 0", kGlanceHalfway},
           // Looking down at the belt, then turning to each of its side panels, which it holds still for. Turned to
           // the left, or far to the right, the modes row or the tools panel comes under the HUD's link icons, which
           // stay whole while their column yields, and rise clear of it.
           {"belt", "wait 0", kAtTheBelt, "Middle face", "Feed panel"},
           {"belt_left", "wait 0", "head 0 1.7 0 -48 50\nwait 0.8", "Left face"},
           {"belt_right", "wait 0", "head 0 1.7 0 48 50\nwait 0.8", "Right face"},
           {"belt_far_left", "wait 0", "head 0 1.7 0 -95 50\nwait 0.8", "Far left face"},
           {"belt_far_right", "wait 0", "head 0 1.7 0 0 50\nwait 0.3\nhead 0 1.7 0 95 50\nwait 0.8", "Far right face"},
       });
  EXPECT_EQ(orvane.Quit(), 0);
}

// The big flat map, and the Sky view, in a walk of their own to keep each short.
TEST_P(Overlaps, DemoBigMapAndSkyView) {
  Program orvane(At(kInDemo));
  Walk(orvane, "demo",
       {
           {"flat_big_map",
            "expect-no Set Drone Position\nwait 1\nclick Play\nexpect Stop\nwait 0.8\nclick Big Map\n"
            "expect-no Loading map\nwait 2",
            kAtTheTable},
           // Turned to each of the belt's side panels, which stand further aside while the big map is shown, clear of
           // its near corners, and with the map's settings open on the right.
           {"flat_big_map_left", "wait 0", "head 0 1.7 0 0 50\nwait 0.3\nhead 0 1.7 0 -90 60\nwait 0.8", "Left face"},
           {"flat_big_map_right", "wait 0", "head 0 1.7 0 0 50\nwait 0.3\nhead 0 1.7 0 85 60\nwait 0.8", "Right face"},
       });
  // The Dimming panel's top edge comes under the status column there, beside the small compass and below the status
  // row: nothing that the column shows lies behind it, and the row stays whole with its backing and the HMD battery.
  const std::vector<std::string> status = orvane.Lines("places Status area");
  for (const char* part : {"(Status area/Row/Status panel)", "HMD cell", "Small compass/Dial"}) {
    EXPECT_TRUE(std::ranges::any_of(status, [&](const std::string& line) { return line.find(part) != line.npos; }))
        << part << " is not shown";
  }
  // On the way to them, the map's sides, its letters beyond its edges and its row of controls, turned aside, come
  // under the HUD's corners.
  for (const auto& [yaw, pitch] : {std::pair{-85, 50}, {-75, 50}, {-55, 40}, {65, 40}, {75, 50}, {85, 50}}) {
    const std::string name = fmt::format("flat_big_map_turned_{}_{}", yaw, pitch);
    const std::string look = fmt::format("head 0 1.7 0 0 50\nwait 0.3\nhead 0 1.7 0 {} {}\nwait 0.8", yaw, pitch);
    Walk(orvane, "demo", {{name.c_str(), "wait 0", look.c_str()}});
  }
  Walk(orvane, "demo",
       {
           // The map's settings, opened from its far edge, stand where they stand beside the small map, in view from
           // the belt's middle, and whole once turned to them, before the map's near edge.
           {"flat_big_map_settings", "click Map Settings\nexpect Source 2", kAtTheBelt, nullptr, "Map settings panel"},
           {"flat_big_map_settings_right", "wait 0", "head 0 1.7 0 0 50\nwait 0.3\nhead 0 1.7 0 48 50\nwait 0.8",
            "Map settings panel"},
           // So does the markers' menu.
           {"flat_big_map_markers", "click Map Settings\nclick Markers\nclick Marker Settings\nexpect Drop Marker",
            kAtTheBelt, nullptr, "Marker panel"},
           // The hand that clicked is lowered: its ray, aimed where the button stood as the view carried the user
           // off, would cross whatever the head then turns to.
           {"sky_view", "click Hide\nclick Big Map\nclick Sky View\nexpect Exit Sky View\npoint off\nwait 2"},
           // It stands to the right there.
           {"sky_view_belt", "wait 0", "head 0 1.7 0 0 50\nwait 0.3\nhead 0 1.7 0 45 50\nwait 0.8", "Middle face"},
       });
  EXPECT_EQ(orvane.Quit(), 0);
}

// The belt's modes row stands over the near edge of the big 3D map. Turned to either side, its far corners and the
// markers on it come under the HUD's corners.
TEST_P(Overlaps, DemoGlobe) {
  Program orvane(At(kInDemo));
  Walk(orvane, "demo",
       {
           {"globe_big_map",
            "expect-no Set Drone Position\nclick Play\nclick Big Map\nclick Map Settings\nclick Source 2\n"
            "click Map Settings\nwait 3",
            kAtTheTable},
           {"globe_big_map_left", "wait 0", "head 0 1.7 0 -30 40\nwait 1.5"},
       });
  // Turned left, the drone's, home's and pilot's signs come under the link icons, which drop clear of them: all stay
  // in sight.
  const std::vector<std::string> shown = orvane.Lines("places Big 3D map");
  for (const char* sign : {"3D drone marker/Heading symbol", "3D home marker/Badge", "Pilot symbol/Badge", "Height"}) {
    EXPECT_TRUE(std::ranges::any_of(shown, [&](const std::string& line) { return line.find(sign) != line.npos; }))
        << sign << " is not shown";
  }
  Walk(orvane, "demo", {{"globe_big_map_right", "wait 0", "head 0 1.7 0 30 40\nwait 1.5"}});
  // The map's settings open on the belt's right as they do beside the flat big map.
  Walk(orvane, "demo",
       {
           {"globe_big_map_settings", "click Map Settings\nexpect Source 2", kAtTheBelt, nullptr, "Map settings panel"},
           {"globe_big_map_settings_right", "wait 0", "head 0 1.7 0 0 50\nwait 0.3\nhead 0 1.7 0 48 50\nwait 0.8",
            "Map settings panel"},
       });
  EXPECT_EQ(orvane.Quit(), 0);
}

// The pairs of waypoints on a map whose heads, which may lie on one another by design, touch as seen, from what
// `places` prints: each head is a disc, framed by its rectangle there.
std::vector<std::string> TouchingHeads(const std::vector<std::string>& places, std::string_view map) {
  struct Disc {
    std::string name;
    Engine::Vec2 centre;
    float radius;
  };
  std::vector<Disc> discs;
  const std::string prefix = fmt::format("panel ({}/", map);
  for (const std::string& line : places) {
    const std::size_t end = line.find("/Head) at ");
    if (!line.starts_with(prefix) || end == std::string::npos) continue;
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;
    if (std::sscanf(line.c_str() + end + 10, "%f %f %f %f", &left, &bottom, &right, &top) != 4) continue;
    discs.push_back({line.substr(prefix.size(), end - prefix.size()),
                     {(left + right) / 2, (bottom + top) / 2},
                     (right - left) / 2});
  }
  std::vector<std::string> touching;
  for (std::size_t i = 0; i < discs.size(); ++i) {
    for (std::size_t j = i + 1; j < discs.size(); ++j) {
      if (glm::distance(discs[i].centre, discs[j].centre) < discs[i].radius + discs[j].radius) {
        touching.push_back(fmt::format("{} and {}", discs[i].name, discs[j].name));
      }
    }
  }
  return touching;
}

TEST_P(Overlaps, DemoEfpv) {
  Program orvane(At(kInDemo));
  Walk(orvane, "demo",
       {{"efpv_view", "expect-no Set Drone Position\nclick Play\nclick EFPV View\nexpect Exit EFPV\nwait 2"}});
  // The mission's waypoints far off stand close together, but each head stands apart from the others.
  EXPECT_THAT(TouchingHeads(orvane.Lines("places"), "World-size 3D map"), IsEmpty());
  Walk(orvane, "demo", {{"efpv_belt", "wait 0", kAtTheBelt, nullptr, "Feed panel"}});
  // Seen from the drone high above, the ground lies behind the belt. Once the drone is out beyond 100 m, a glance down
  // at the belt's right-hand panels has the label of the arc at 150 m pass beside them as it flies on, until it comes
  // up to the Dimming panel and hides: every quarter of a second for ten seconds, nothing covers it, and it is seen at
  // some of them. It is looked for before each check, as it may hide in the frames that the check and the picture take.
  // Its distance from home reads as metres with a tenth, as no other text in view does. As the drone flies on, the
  // mission's route and waypoints come by the HUD's status column and its compass, which give way to them.
  const auto beyond100m = [&orvane] {
    const std::regex distance(R"(\d+\.\d)");
    return std::ranges::any_of(orvane.Texts(), [&](const std::string& text) {
      return std::regex_match(text, distance) && std::stof(text) > 100;
    });
  };
  for (int poll = 0; poll < 240 && !beyond100m(); ++poll) ASSERT_TRUE(orvane.Run("wait 0.25"));
  ASSERT_TRUE(beyond100m());
  ASSERT_TRUE(orvane.Run("expect 150 m\nhead 0 1.7 0 48 28\nwait 0.3"));
  constexpr int kLooks = 40;
  int seen = 0;
  for (int tick = 1; tick <= kLooks; ++tick) {
    if (tick > 1) {
      ASSERT_TRUE(orvane.Run("wait 0.25"));
    }
    seen += std::ranges::count_if(orvane.Lines("places Range arcs"),
                                  [](const std::string& line) { return line.starts_with("text \"150 m\" ("); });
    const std::string name = fmt::format("efpv_belt_glance_{}", tick);
    Walk(orvane, "demo", {{name.c_str(), "wait 0", "wait 0"}});
  }
  std::printf("The label at 150 m was seen at %d of %d looks\n", seen, kLooks);
  EXPECT_GT(seen, 0);
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST_P(Overlaps, FlightBeforeCalibration) {
  Program orvane(At(kInFlight));
  Walk(orvane, "flight",
       {
           {"calibrating", "expect set the drone's position\nwait 1"},
           {"calibrating_belt", "wait 0", kAtTheBelt},
           // As the prompt asks.
           {"calibrating_belt_left", "wait 0", "head 0 1.7 0 -30 40\nwait 0.8"},
       });
  EXPECT_EQ(orvane.Quit(), 0);
}

// In a window, whose strip at the bottom tells how to steer: it comes over the belt as the user looks down.
TEST_P(Overlaps, DemoInAWindow) {
  int width = 0;
  int height = 0;
  ASSERT_EQ(std::sscanf(GetParam(), "%dx%d", &width, &height), 2);
  const VirtualDesktop desktop(width, height);
  Program orvane(desktop.WindowLaunch(At(kInDemo)));
  Walk(orvane, "window",
       {
           {"playing", "expect-no Set Drone Position\nwait 1\nclick Play\nexpect Stop\nwait 2"},
           {"glance_down", "wait 0", kGlanceDown},
           {"glance_halfway", "wait 0", kGlanceHalfway, nullptr, "Feed panel"},
           {"glance_most_of_the_way", "wait 0", kGlanceMostOfTheWay},
           {"belt", "wait 0", kAtTheBelt, "Middle face", "Feed panel"},
           {"flat_big_map", "head 0 1.7 0 0 0\nwait 0.8\nclick Big Map\nexpect-no Loading map\nwait 2", kAtTheTable},
       });
  EXPECT_EQ(orvane.Quit(), 0);
}

// The pixels of an aircraft's sign in the upper half of a picture, where the surroundings are while the head looks
// ahead; the small map's signs of aircraft are in the lower half.
int AircraftSignPixels(const Engine::Bitmap& picture) {
  constexpr int kTolerance = 6;
  const Engine::Pixel sign = Engine::Pixel::From(Engine::Color::Hex(0xFFD166));
  int count = 0;
  for (int y = 0; y < picture.height / 2; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Engine::Pixel pixel = picture.At(x, y);
      count += std::max({abs(pixel.r - sign.r), abs(pixel.g - sign.g), abs(pixel.b - sign.b)}) <= kTolerance;
    }
  }
  return count;
}

// Who else is about, once the drone that it is calibrated on has settled: nobody, but for a marker that the user
// places; also two more drones in the new marker system and then an aircraft close by; or only the aircraft.
enum class Company { Marker, MarkerAndCrowd, Aircraft };

// Calibrated on a drone, with `company`.
void WalkCalibrated(const Overlaps& test, Company company) {
  CertificateAuthority authority;
  WebServer traffic(authority.Issue());
  const Site site;
  std::atomic<bool> hasTraffic = false;
  // It hovers: every report says the same but for its time.
  traffic.Handle("/v1/uav", [&](const WebRequest&) {
    if (!hasTraffic) return WebReply{200, "[]"};
    const Location at = site.LocationAt(0, 160);
    return WebReply{200, CompactJson(Json::array({{{"id", "N"},
                                                   {"last_update", Clock::UnixMilliseconds() / 1000},
                                                   {"altitude", 20},
                                                   {"course", 180},
                                                   {"ground_speed", 0.0},
                                                   {"latitude", at.Latitude},
                                                   {"longitude", at.Longitude}}}))};
  });
  Launch launch = InFlight({.environment = {{"ORVANE_TRAFFIC_URL", traffic.Url("/")},
                                            {"ORVANE_TRAFFIC_KEY", "traffic-key-0v3r"},
                                            {"SSL_CERT_FILE", authority.File().string()}},
                            .settings = R"({"EnableSafeSky": true, "ExperimentalNewMarkerSystemUsed": true,
                                            "LogSetting": {"MinimumLogLevel": 1, "LogEvents": true}})"});
  launch.size = test.GetParam();
  Program orvane(launch);
  EnvelopeBuilder drone;
  ASSERT_TRUE(Calibrate(orvane, drone, site));
  EnvelopeSender sender;
  // Each drone flies slowly so far east and north of the take-off, which keeps the origin where it was calibrated, and
  // must say so now and then to stay connected.
  EnvelopeBuilder second(Uuid{0xD0, 0x2});
  EnvelopeBuilder third(Uuid{0xD0, 0x3});
  struct Flying {
    EnvelopeBuilder* builder;
    Engine::Vec2 place;
    std::string vehicle;
  };
  std::vector<Flying> drones{{&drone, {0, 40}, ""}};
  const auto report = [&] {
    for (const Flying& flying : drones) {
      const Location at = site.LocationAt(flying.place.x, flying.place.y);
      sender.Send(flying.builder->Vehicle(flying.vehicle));
      sender.Send(flying.builder->Telemetry(
          "latitude: {} longitude: {} altitude_agl: 4 is_armed: true is_flying: true velocity_x: 1", at.Latitude,
          at.Longitude));
    }
  };
  // Until the markers have come to rest.
  const auto settle = [&] {
    for (int round = 0; round < 10; ++round) {
      report();
      ASSERT_TRUE(orvane.Run("wait 0.3"));
    }
  };
  // It takes off where it stood, and the origin stays there.
  const Engine::Vec2 destination = drones.front().place;
  drones.front().place = {0, 0};
  settle();
  drones.front().place = destination;
  settle();
  // The drones stay connected while the traffic service is asked. The aircraft stands in the surroundings from its
  // second report on, and is checked there.
  const auto awaitTraffic = [&] {
    hasTraffic = true;
    constexpr std::string_view kReport = "Event: SafeSkyTrafficEvent(Instant";
    for (int round = 0; round < 20 && Occurrences(orvane.Log(), kReport) < 2; ++round) settle();
    ASSERT_GE(Occurrences(orvane.Log(), kReport), 2);
    settle();
    // Its sign tells its height above the ground.
    ASSERT_TRUE(orvane.Run("expect 24 m"));
  };
  if (company == Company::Aircraft) {
    awaitTraffic();
    if (testing::Test::HasFatalFailure()) return;
    // On the big flat map, which reaches from the user's feet, its sign stands beside the drone's. The drone reports
    // before each, and so stays connected however long the walk takes.
    report();
    test.Walk(orvane, "flight", {{"traffic_near", "wait 0"}});
    ASSERT_TRUE(orvane.Run("click Big Map\nexpect-no Loading map"));
    for (const State& state : {
             State{"traffic_big_map", "wait 2\nexpect Altitude: 4", kAtTheTable},
             State{"traffic_big_map_ahead", "wait 0"},
         }) {
      report();
      test.Walk(orvane, "flight", {state});
    }
    ASSERT_TRUE(orvane.Run("expect-no Connection lost!"));
    // Then the drone says nothing more while the big map is open: the feed shows the caution, which must stay readable
    // whole, and so must the map's controls. The drone's information no longer tells its height.
    test.Walk(orvane, "flight",
              {{"traffic_big_map_connection_lost",
                "expect Connection lost!\nexpect Altitude: -\nhead 0 1.7 0 0 40\nwait 0.8\nexpect Connection lost!",
                kAtTheTable},
               {"traffic_big_map_connection_lost_ahead", "head 0 1.7 0 0 0\nwait 0.5\nexpect Connection lost!"}});
    EXPECT_EQ(orvane.Quit(), 0);
    return;
  }
  // The drone reports before each of these, and so stays connected however long the walk takes.
  for (const State& state : {
           State{"calibrated", "wait 0"},
           State{"calibrated_glance_down", "wait 0", kGlanceDown},
           State{"calibrated_glance_halfway", "wait 0", kGlanceHalfway, nullptr, "Feed panel"},
           State{"calibrated_belt", "wait 0", kAtTheBelt},
           // Turned right and down a little, the drone, its lines and its panel come under the feed, which gives way.
           State{"calibrated_drone_behind_feed", "wait 0", "head 0 1.7 0 25 18\nwait 1.5"},
           State{"marker", "click Markers\nclick Marker Settings\nclick Drop Marker\nexpect Distance:\nwait 0.5",
                 kAtTheMarker},
           // A glance down from it brings its pin and information under the HUD's link and warning icons.
           State{"marker_glance_down", "wait 0", kGlanceDownFromTheMarker},
           State{"marker_glance_halfway", "wait 0", kGlanceHalfwayFromTheMarker},
       }) {
    report();
    test.Walk(orvane, "flight", {state});
  }
  ASSERT_TRUE(orvane.Run("expect-no Connection lost!"));
  // The pointer of the height scale on the drone's panel, if it is shown.
  const auto heightPointer = [&orvane] {
    EXPECT_TRUE(orvane.Run(kAtTheMarker));
    std::vector<std::string> shown = orvane.Lines("places Flight wing");
    std::erase_if(shown, [](const std::string& line) { return line.find("/Pointer)") == std::string::npos; });
    return shown;
  };
  EXPECT_EQ(heightPointer().size(), 1);
  // Then it says nothing more, and the lines of its lost link come under the icons too. The height scale's pointer no
  // longer stands at its last height.
  test.Walk(orvane, "flight",
            {{"marker_connection_lost", "expect Connection lost!", kAtTheMarker},
             {"marker_connection_lost_glance_down", "wait 0", kGlanceDownFromTheMarker},
             {"marker_connection_lost_glance_halfway", "wait 0", kGlanceHalfwayFromTheMarker}});
  EXPECT_THAT(heightPointer(), IsEmpty());
  if (company == Company::MarkerAndCrowd) {
    drones.insert(drones.end(), {{&second, {-12, 45}, "name: 'Second'"}, {&third, {10, 50}, "name: 'Third'"}});
    // The moment they are first heard of, as their panels are laid out anew.
    report();
    test.Walk(orvane, "flight", {{"several_drones_arriving", "wait 0.2", kAhead}});
    settle();
    test.Walk(orvane, "flight", {{"several_drones", "wait 0", kAhead}});
    awaitTraffic();
    if (testing::Test::HasFatalFailure()) return;
    report();
    test.Walk(orvane, "flight", {{"traffic_warning", "wait 0", kAhead}});
    // It is drawn over the information of the marker that stands before it.
    EXPECT_GT(AircraftSignPixels(orvane.Screenshot()), 60);
  }
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST_P(Overlaps, FlightCalibrated) { WalkCalibrated(*this, Company::Marker); }

TEST_P(Overlaps, FlightSeveralDronesAndTraffic) { WalkCalibrated(*this, Company::MarkerAndCrowd); }

TEST_P(Overlaps, FlightTrafficNear) { WalkCalibrated(*this, Company::Aircraft); }

// The drone far out, beyond the widest range arc, whose label lies on the ground under the drone's panel as seen.
TEST_P(Overlaps, FlightDroneFarAway) {
  Launch launch = InFlight();
  launch.size = GetParam();
  Program orvane(launch);
  EnvelopeBuilder drone;
  const Site site;
  ASSERT_TRUE(Calibrate(orvane, drone, site));
  EnvelopeSender sender;
  // It takes off where it stood, which keeps the origin there, and flies out north, saying so and what it is often
  // enough to stay connected.
  const auto report = [&](float north) {
    const Location at = site.LocationAt(0, north);
    sender.Send(drone.Vehicle());
    sender.Send(
        drone.Telemetry("latitude: {} longitude: {} altitude_agl: 4 is_armed: true is_flying: true velocity_y: 20",
                        at.Latitude, at.Longitude));
    return orvane.Run("wait 0.3");
  };
  for (float north = 0; north <= 500; north += 25) ASSERT_TRUE(report(north));
  for (int settled = 0; settled < 5; ++settled) ASSERT_TRUE(report(500));
  ASSERT_TRUE(orvane.Run("expect-no Connection lost!"));
  Walk(orvane, "flight", {{"drone_far_away", "wait 0", kStill}});
  EXPECT_EQ(orvane.Quit(), 0);
}

// The pixels of a panel's dark backing, drawn whole, in the lower half of a picture and beside its middle fifth, where
// a drone parked before the user has its panels while the belt's modes bar stands between them.
int PanelPixelsBesideTheMiddle(const Engine::Bitmap& picture) {
  int count = 0;
  for (int y = picture.height / 2; y < picture.height * 4 / 5; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (x > picture.width * 2 / 5 && x < picture.width * 3 / 5) continue;
      const Engine::Pixel pixel = picture.At(x, y);
      count += std::max({pixel.r, pixel.g, pixel.b}) < 45;
    }
  }
  return count;
}

// Just calibrated, with the drone parked before the user. The drone's status text reaches the feed with bytes that are
// no UTF-8, which arrive repaired to replacement characters, and a character that no font of the program draws. A
// glance down brings the drone's panels low in view, beside the belt's modes bar, which is narrower than its column:
// nothing there stands before them, and they stay whole.
TEST_P(Overlaps, FlightParked) {
  Launch launch = InFlight();
  launch.size = GetParam();
  Program orvane(launch);
  EnvelopeBuilder drone;
  ASSERT_TRUE(Calibrate(orvane, drone));
  EnvelopeSender sender;
  // Stand-ins of the same length, so that the envelope's lengths still hold once they are swapped.
  constexpr std::string_view kStandIn = "<@@@> and <####>";
  std::string bytes =
      drone.Telemetry(fmt::format("system_status_message: 'Gate {} closed'", kStandIn)).SerializeAsString();
  const std::size_t at = bytes.find(kStandIn);
  ASSERT_NE(at, std::string::npos);
  // A stray byte and half a character; then a helicopter, which no font has.
  bytes.replace(at, kStandIn.size(), "<\xFF\xE2\x82> and <\xF0\x9F\x9A\x81>");
  sender.SendBytes(bytes);
  // Each ill-formed part is one replacement character.
  ASSERT_TRUE(orvane.Run("expect Gate <\uFFFD\uFFFD> and"));
  Walk(orvane, "flight",
       {{"outside_text", "wait 0.5"}, {"parked_glance_down", "wait 0", "head 0 1.7 0 0 8\nwait 0.8"}});
  EXPECT_GT(PanelPixelsBesideTheMiddle(orvane.Screenshot()), 5000);
  EXPECT_EQ(orvane.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Overlaps, testing::Values("1280x720", "1600x900"));

// The demo's whole flight, watched with the head held still at one pitch, in the view that `view` opens once the demo
// plays, or else the normal one. What lies where changes as the drone flies its mission, so one look proves little: the
// check runs every half second, from take-off to landing. Each moment that shows a new overlap is kept as a screenshot
// named after `walk`, the pitch, the size and the moment.
void ExpectNothingOverAnythingInFlight(const char* settings, std::string_view walk, const char* size, int pitch,
                                       std::string_view view = {}) {
  Program orvane({.settings = settings, .size = size});
  ASSERT_TRUE(orvane.Run("expect-no Set Drone Position\nwait 1\nclick Play\nexpect Stop"));
  if (!view.empty()) {
    ASSERT_TRUE(orvane.Run(view));
  }
  ASSERT_TRUE(orvane.Run(fmt::format("head 0 1.7 0 0 {}\nwait 0.5", pitch)));
  constexpr double kTick = 0.5;
  // The flight lasts 64 s and then loops.
  constexpr int kTicks = 128;
  // Each overlap, with when it was first seen and how often.
  struct Seen {
    double first;
    int times;
  };
  std::map<std::string, Seen> overlaps;
  for (int tick = 1; tick <= kTicks; ++tick) {
    ASSERT_TRUE(orvane.Run(fmt::format("wait {}", kTick)));
    bool isNew = false;
    for (const std::string& line : orvane.Lines("overlaps")) {
      if (line.find(" overlaps ") == std::string::npos) continue;
      auto [found, added] = overlaps.try_emplace(line, Seen{tick * kTick, 0});
      ++found->second.times;
      isNew |= added;
    }
    if (isNew) orvane.Screenshot(fmt::format("overlaps_{}_{}_{}_{:03}", walk, pitch, size, tick));
  }
  std::vector<std::string> report;
  for (const auto& [line, seen] : overlaps) {
    report.push_back(fmt::format("{} (from {} s, {} times)", line, seen.first, seen.times));
  }
  EXPECT_THAT(report, IsEmpty());
  EXPECT_EQ(orvane.Quit(), 0);
}

class DemoFlight : public testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(DemoFlight, NothingLiesOverAnythingAtAnyMoment) {
  const auto [size, pitch] = GetParam();
  ExpectNothingOverAnythingInFlight(kInDemo, "flight", size, pitch);
}

// Level, with the drone's panels before the mountains; a little down, and halfway to the belt, with the HUD's columns
// over the floor; and most of the way to the belt.
INSTANTIATE_TEST_SUITE_P(Pitches, DemoFlight,
                         testing::Combine(testing::Values("1280x720", "1600x900"), testing::Values(0, 14, 20, 28)),
                         [](const testing::TestParamInfo<DemoFlight::ParamType>& info) {
                           std::string name = fmt::format("{}_{}", std::get<0>(info.param), std::get<1>(info.param));
                           std::ranges::replace(name, 'x', '_');
                           return name;
                         });

// The Sky view, from above and behind the drone: the signs of the mission, the drone's lines and distance, the range
// arcs' labels and the crosshair where the drone's camera meets the ground come by one another as the drone flies.
// The hand that clicked is lowered, as in the walk.
class SkyViewFlight : public testing::TestWithParam<const char*> {};

TEST_P(SkyViewFlight, NothingLiesOverAnythingAtAnyMoment) {
  ExpectNothingOverAnythingInFlight(kInDemo, "sky_view_flight", GetParam(), 0,
                                    "click Sky View\nexpect Exit Sky View\npoint off");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SkyViewFlight, testing::Values("1280x720", "1600x900"));

// The demo in the new marker system, whose drones take off together: their panels, laid out anew as they rise, must not
// pass over one another, nor the HUD's columns, on their way to where the layout puts them. A little down, the panels
// of the drones as they rise stand beside and under the HUD's columns.
class DemoFlightWithNewMarkers : public testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(DemoFlightWithNewMarkers, NothingLiesOverAnythingAtAnyMoment) {
  const auto [size, pitch] = GetParam();
  ExpectNothingOverAnythingInFlight(
      R"({"IsEulaAccepted": true, "AutoSelectActivity": "Demo", "ExperimentalNewMarkerSystemUsed": true})",
      "new_markers_flight", size, pitch);
}

// A little down, with the panels of drones that take off together; and halfway to the belt, over whose small map the
// drones' signs come as they land.
INSTANTIATE_TEST_SUITE_P(Pitches, DemoFlightWithNewMarkers,
                         testing::Values(std::tuple("1600x900", 14), std::tuple("1280x720", 20)),
                         [](const testing::TestParamInfo<DemoFlightWithNewMarkers::ParamType>& info) {
                           std::string name = fmt::format("{}_{}", std::get<0>(info.param), std::get<1>(info.param));
                           std::ranges::replace(name, 'x', '_');
                           return name;
                         });

}  // namespace
}  // namespace Corvendale::Testing
