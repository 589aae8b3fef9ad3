/*
 * Drives the whole program with short scripts of clicks and expectations, then judges it by its
 * log, its visible texts, its screenshots and its exit code. Most tests start in the demo from
 * shared settings and hand a table of steps to one helper, which runs a script and waits for the
 * event it causes. The steps of a table run in one program and build on the panels that earlier
 * steps left open, so their order matters. Screenshots are compared by the share of changed
 * pixels, and a last test starts the program twice on one data folder.
 */
#include <fmt/format.h>

#include "tests/support/waiting.h"
#include "tests/system/support/backend_fixture.h"

namespace Corvendale::Testing {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// The accepted licence and the chosen activity take the program past both screens without clicks.
// The events have to be logged because Walk looks for them in the log.
constexpr const char* kInDemo =
    R"({"IsEulaAccepted": true, "AutoSelectActivity": "Demo", "LogSetting": {"MinimumLogLevel": "Trace", "LogEvents": true}})";

// Script lines, and the start of an event that they must cause.
struct Step {
  const char* lines;
  // Matched as a plain substring, so it can stop before values that vary: "Dimming = 0." accepts
  // 0.3 as well as 0.75.
  const char* event;
};

// A failed assertion here ends the walk but not the calling test, which still goes on to its own
// checks.
void Walk(Program& orvane, std::initializer_list<Step> steps) {
  for (const Step& step : steps) {
    // Taken before the script runs, so that an equal event from an earlier step can't satisfy this
    // one, while an event logged during the run still counts.
    const std::size_t before = orvane.Log().size();
    ASSERT_TRUE(orvane.Run(step.lines));
    ASSERT_TRUE(PumpUntil([&] { return orvane.Log().find(step.event, before) != std::string::npos; }))
        << step.lines << " did not cause " << step.event;
  }
}

TEST(PanelsTest, RejectingTheLicenceQuits) {
  Program orvane;
  ASSERT_TRUE(orvane.Run("expect End-user licence agreement"));
  orvane.Screenshot("panels_licence");
  // The program may end before it reports the line done.
  std::ignore = orvane.Run("click Reject\nwait 60");
  EXPECT_EQ(orvane.Process().WaitForExit(), 0);
  EXPECT_THAT(orvane.Log(), HasSubstr("Received quit request with reason: EulaRejected."));
}

using PanelsOnlineTest = BackendFixture;

TEST_F(PanelsOnlineTest, WithoutALoginTheDemoCannotBeLaunched) {
  Launch launch = Online();
  launch.settings = kInDemo;
  Program orvane(launch);
  ASSERT_TRUE(orvane.Run("expect The device is not authorized"));
  // Checked after the message has appeared; at an earlier moment the text could be absent just
  // because nothing was shown yet.
  EXPECT_THAT(orvane.Texts(), Not(Contains("Demo")));
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("Launching activity")));
}

TEST(PanelsTest, EveryButtonAroundTheMapDoesItsJob) {
  Program orvane({.settings = kInDemo});
  // Toggles depend on the state left behind: the first Big Map click enters that mode, the sources
  // are switched inside it, and the second click returns to Normal. Toggle Map is clicked twice in
  // one step, and the awaited event is that of the map coming back.
  Walk(orvane,
       {
           {"expect-no Set Drone Position\nclick Play", "DemoModeControlEvent(State = DemoOnPlay"},
           {"click Zoom In", "MapZoomEvent(ZoomState = ZoomIn"},
           {"click Zoom Out", "MapZoomEvent(ZoomState = ZoomOut"},
           {"click Map Settings\nclick Drone", "LocationSource = Drone"},
           {"click Waypoint", "LocationSource = Mission"},
           {"click Pilot", "LocationSource = Pilot"},
           {"click North Up", "Visibility = False, Target = CompassNorth"},
           {"click Satellite Imagery", "Visibility = True, Target = SatelliteMode"},
           {"click Sky Map", "Visibility = False, Target = SkyMap"},
           {"click Markers\nclick Marker Settings\nclick Drop Marker", "Action = PlaceOnDrone"},
           {"click Info Panel", "Visibility = False, Target = MarkerInfos"},
           {"click Remove Markers", "Action = DestroyAll"},
           {"click Hide\nexpect-no Drop Marker", "MarkersMenuEvent(State = None"},
           {"click Big Map", "ViewModeChangeEvent(ViewMode = BigMap"},
           {"click Source 2", "Source = Source2"},
           {"click Source 3", "Source = Source3"},
           {"click Source 1", "Source = Source1"},
           {"click Big Map", "ViewModeChangeEvent(ViewMode = Normal"},
           {"click Toggle Map\nexpect-no Zoom In\nclick Toggle Map", "Visibility = True, Target = ToggleMapPanel"},
           {"click Lighting\nclick Night", "UIEffectType = NightMode"},
           {"click Lighting\nclick Bright", "UIEffectType = SunnyMode"},
           {"click Lighting\nclick Normal", "UIEffectType = NormalMode"},
           {"click Dimming", "PassthroughDimmingEvent(Dimming = 0."},
           {"click Stop", "DemoModeControlEvent(State = DemoOnStop"},
       });
  EXPECT_EQ(orvane.Quit(), 0);
  // Covers the log of the entire walk, so an error logged by a step whose event did arrive still
  // fails the test.
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("] [E] [")));
}

TEST(PanelsTest, EveryButtonOfTheSidePanelsDoesItsJob) {
  Program orvane({.settings = kInDemo});
  // The same label can act on different panels: Toggle reports BelGuiAdjuster under Settings, but
  // MissionWaypoints once Tools is open. The last step cancels the quit panel and opens it again,
  // ready for Confirm.
  Walk(orvane,
       {
           {"expect-no Set Drone Position\nclick Play\nclick Wi-Fi Settings",
            "while trying to open system Wi-Fi settings"},
           {"click Settings\nclick 25m", "Distance = 25"},
           {"click 50m", "Distance = 50"},
           {"click Off", "Distance = -1"},
           {"click Toggle Detach", "CanDetach = True"},
           {"click Enable", "IsEnabled = True"},
           {"click Toggle", "Visibility = False, Target = BelGuiAdjuster"},
           {"click Tools\nclick Toggle", "Visibility = False, Target = MissionWaypoints"},
           {"click Auto Select", "Removing activity auto selection (was set to 'Demo')"},
           {"click Pitch +\nclick Pitch -", "Type = Pitch, Value = -0.1"},
           {"click Yaw +\nclick Yaw -", "Type = Yaw, Value = -0.1"},
           {"click Field of view -\nclick Field of view +", "Type = FOV, Value = 0.1"},
           {"click Airspaces\nclick Load\nclick World Visibility", "ShaderPingEvent(Enabled = True"},
           {"click Disable", "AirspaceToggleEvent(Enabled = False"},
           {"click Connections\nclick Toggle Tools\nexpect-no Wi-Fi", "Visibility = False, Target = ToolsPanel"},
           {"click Alerts", "Visibility = False, Target = Error"},
           {"click Warnings", "Visibility = False, Target = Warning"},
           {"click Info", "Visibility = False, Target = Info"},
           {"click ADS-B", "Visibility = False, Target = Adsb"},
           {"click Telemetry\nexpect-no ADS-B", "Visibility = True, Target = TelemetryData"},
           {"click Diagnostics\nclick Toggle Diagnostics", "Visibility = False, Target = DiagTelePanel"},
           {"click QUIT\nclick Cancel\nclick QUIT", "Visibility = False, Target = CancelQuitPanel"},
       });
  // Kept out of the walk, which would fail if the program ended before reporting the line done.
  std::ignore = orvane.Run("click Confirm\nwait 60");
  EXPECT_EQ(orvane.Process().WaitForExit(), 0);
  EXPECT_THAT(orvane.Log(), HasSubstr("Received quit request with reason: UserInitiated."));
  // The exit code alone would not tell a quit confirmed in the panel from one requested otherwise.
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("Asked to quit from outside")));
}

// The share of the pixels that clearly differ, below the top third, where messages come and go.
double Difference(const Engine::Bitmap& a, const Engine::Bitmap& b) {
  constexpr int kClearly = 40;
  // Both bitmaps must have the same size, as the bounds come from the first. At 640x360 the top
  // 120 rows are skipped and 153600 pixels remain, so a share of 0.03 is 4608 of them.
  const int top = a.height / 3;
  int count = 0;
  for (int y = top; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) count += std::abs(a.At(x, y).g - b.At(x, y).g) > kClearly ? 1 : 0;
  }
  return static_cast<double>(count) / (a.width * (a.height - top));
}

TEST(PanelsTest, TheVirtualViewsLookTheSameEachTimeAndGiveTheRoomBack) {
  constexpr double kSame = 0.03;
  constexpr int kMostVisits = 6;
  Program orvane({.settings = kInDemo, .size = "640x360"});
  // Puts the head back in one pose before the picture, so that differences come from the scene and
  // not from the viewpoint. It returns a value, which rules out ASSERT_TRUE inside it.
  const auto lookAhead = [&](const std::string& name) {
    EXPECT_TRUE(orvane.Run("head 0 1.7 0 0 0\nwait 0.5"));
    return orvane.Screenshot(name);
  };
  ASSERT_TRUE(orvane.Run("expect Transmitter connected successfully\nexpect-no Set Drone Position\nwait 1"));
  const Engine::Bitmap room = lookAhead("panels_room");

  for (const auto& [button, exit] : {std::pair("Sky View", "Exit Sky View"), std::pair("EFPV View", "Exit EFPV")}) {
    const std::string enter = fmt::format("click {}\nexpect {}\nexpect-no Zoom In\nwait 2", button, exit);
    const std::string leave = fmt::format("click {}\nexpect Zoom In\nexpect-no Exit", exit);
    // The terrain streams in, so on a slow machine it takes more than two visits until two are alike.
    Engine::Bitmap last = room;
    // The largest possible difference, so it can't pass for a match before a visit has been
    // measured.
    double change = 1;
    // The first visit is compared with the room, so at least two are needed to compare the view
    // with itself. Changes of 0.4, 0.08 and 0.02 end the loop after three visits; without a match
    // it stops after six.
    for (int visit = 0; visit < kMostVisits && (visit < 2 || change >= kSame); ++visit) {
      ASSERT_TRUE(orvane.Run(enter));
      // The new picture is taken first, then stored in last while the former one moves to before.
      // The precision cuts the label to three characters, giving panels_Sky and panels_EFP.
      const Engine::Bitmap before = std::exchange(last, lookAhead(fmt::format("panels_{:.3}", button)));
      change = Difference(before, last);
      ASSERT_TRUE(orvane.Run(leave));
      // Compared with the picture from the start, not with the previous visit, so small leftovers
      // can't add up unnoticed.
      ASSERT_TRUE(PumpUntil([&] { return Difference(lookAhead("panels_room_again"), room) < kSame; }, 60s)) << button;
    }
    EXPECT_LT(change, kSame) << button;
    // Without this, a button that left the room on display would pass, since two pictures of the
    // room are alike too.
    EXPECT_GT(Difference(last, room), 3 * kSame) << button;
  }
}

TEST(PanelsTest, SettingsOutlastARestart) {
  const TemporaryFolder data;
  {
    // These settings lack an accepted licence and an activity, so both must be chosen by clicks
    // and then survive the restart. The enclosing block ends this program before the next one uses
    // the folder.
    Program orvane(
        {.settings = R"({"LogSetting": {"MinimumLogLevel": "Trace", "LogEvents": true}})", .dataFolder = data.Path()});
    ASSERT_TRUE(orvane.Run("click Accept\nclick Demo\nexpect-no Set Drone Position"));
    ASSERT_TRUE(orvane.Run("click Settings\nclick Toggle Detach\nclick Tools\nclick Auto Select"));
    ASSERT_TRUE(orvane.Run("click Map Settings\nclick North Up\nclick Satellite Imagery\nclick Big Map"));
    EXPECT_EQ(orvane.Quit(), 0);
  }
  // Keeps events logged by the first run from satisfying the checks on the second.
  std::filesystem::remove_all(data / "Logs");
  Program orvane({.dataFolder = data.Path()});
  ASSERT_TRUE(orvane.Run("expect Play"));
  EXPECT_EQ(orvane.Quit(), 0);
  // The second run clicks nothing, so these events can't stem from its own script.
  for (const char* event : {"Auto selecting activity 'Demo'", "CanDetach = True",
                            "Visibility = False, Target = CompassNorth", "Visibility = True, Target = SatelliteMode"}) {
    EXPECT_THAT(orvane.Log(), HasSubstr(event));
  }
}

}  // namespace
}  // namespace Corvendale::Testing
