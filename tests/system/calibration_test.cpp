/*
 * Drives the program with scripted head poses, pointing, clicks and drags, and checks the
 * calibration and the belt by what is logged, drawn and saved. The calibration tests feed in drone
 * telemetry and read headings and origins back from the event log, which their shared launch
 * settings turn on. The belt test ends one run of the program before it loads the settings file,
 * then starts a second run on the same folder.
 */
#include "tests/system/support/calibration.h"

#include "core/settings/user_data.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr std::uint32_t kAccent = 0x3CC8F5;
const Launch kLoggingEvents = InFlight({.settings = R"({"LogSetting": {"MinimumLogLevel": 1, "LogEvents": true}})"});

// The last value logged after this text.
double LastNumberAfter(const std::string& log, std::string_view text) {
  const std::size_t at = log.rfind(text);
  // Parsing stops at the first character that is no part of the number. NaN for a missing text
  // makes any EXPECT_NEAR on it fail.
  return at == std::string::npos ? std::nan("") : std::stod(log.substr(at + text.size()));
}

double TrueNorth(const Program& orvane) {
  const std::string log = orvane.Log();
  // Cuts the log down to the newest such event, so that a heading in a later line of another kind
  // is not taken for it. With no such event yet, substr throws, so call this only after a
  // calibration.
  const std::string line = log.substr(log.rfind("TrueNorthDegEvent"));
  return LastNumberAfter(line.substr(0, line.find('\n')), "Heading = ");
}

TEST(Calibration, AUserPlacesTheDroneTurnsTheWorldAndStartsOver) {
  Program orvane(kLoggingEvents);
  EnvelopeBuilder drone;
  ASSERT_TRUE(orvane.Run("head 0 1.7 0 90 0\nexpect set the drone's position\nwait 1"));
  // The drone reports itself at the very spot that the script points at below, with north at 60
  // degrees, which the calibration has to find.
  ReportParked(drone, {.trueNorthDeg = 60, .drone = {4, 0, 0}});
  orvane.Screenshot("calibration_start");
  ASSERT_TRUE(orvane.Run("head 0 1.7 0 65 38\nwait 0.5"));
  orvane.Screenshot("calibration_belt");

  ASSERT_TRUE(orvane.Run("click Set Drone Position\nhead 0 1.7 0 90 12\npoint 4 0 0\nwait 1.2"));
  EXPECT_GT(CountPixels(orvane.Screenshot("calibration_shaft"), IsColor(kAccent, 30)), 300);
  ASSERT_TRUE(orvane.Run("click Set Drone Heading\nhead 0 1.7 0 90 20\nwait 2.5"));
  EXPECT_GT(CountPixels(orvane.Screenshot("calibration_bar"), IsColor(kAccent, 30)), 2000);
  ASSERT_TRUE(orvane.WaitForLog("Application state is Calibrated. Ready for operations."));
  EXPECT_NEAR(TrueNorth(orvane), 60, 0.1);

  ASSERT_TRUE(orvane.Run("click Adjust Centering\nclick +5°\nclick -1°"));
  orvane.Screenshot("calibration_turn_tool");
  ASSERT_TRUE(orvane.Run("click Done\nexpect Reset Positioning"));
  ASSERT_TRUE(orvane.WaitForLog("Adjusting = False"));
  // The two clicks add up to +4 degrees on the 60 found before.
  EXPECT_NEAR(TrueNorth(orvane), 64, 0.1);

  ASSERT_TRUE(orvane.Run("click Reset Positioning\nexpect Set Drone Position"));
  // A quite different north shows that nothing of the earlier 64 degrees survives the reset.
  ASSERT_TRUE(Calibrate(orvane, drone, {.trueNorthDeg = -25}));
  EXPECT_EQ(orvane.Quit(), 0);
  EXPECT_NEAR(TrueNorth(orvane), -25, 0.1);
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("[E] [Scene]")));
}

// An envelope that carries both the drone's location and its velocity moves the origin once.
TEST(Calibration, TheOriginFollowsEachDroneLocationOnce) {
  Program orvane(kLoggingEvents);
  EnvelopeBuilder drone;
  ASSERT_TRUE(orvane.Run("wait 0.5"));
  for (int i = 1; i <= 3; ++i) {
    EnvelopeSender().Send(drone.Telemetry("latitude: 60.{0} longitude: 24.{0} velocity_x: 0 velocity_y: 0", i));
    // Waiting for each origin before the next envelope keeps the updates apart, so that the count
    // below is exact.
    ASSERT_TRUE(orvane.WaitForLog(fmt::format("OriginLocationEvent(Origin = Location(Latitude = 60.{}", i)));
  }
  // Gives a second event for the last envelope time to be logged.
  ASSERT_TRUE(orvane.Run("wait 0.5"));
  const std::string log = orvane.Log();
  EXPECT_EQ(Occurrences(log, "OriginLocationEvent("), 3) << log;
}

TEST(Belt, KeepsItsAdjustmentOverARestart) {
  // How far the handle's grip hangs below the belt's height.
  constexpr float kGripDrop = 0.135F;
  const TemporaryFolder folder;
  // Reads the file anew at each call, so it shows what the latest run has saved.
  const auto saved = [&] { return UserDataFile::Load(folder.Path() / "OrvaneSettings.dat"); };
  {
    Program orvane(InFlight({.dataFolder = folder.Path(), .size = "640x360"}));
    ASSERT_TRUE(orvane.Run(
        fmt::format("expect Lock\nwait 1.5\nhead 0 1.7 0 0 50\npoint 0 {} 0.35\nwait 0.2", 1.7F - 0.5F - kGripDrop)));
    // Pulls the grip from 1.7 - 0.5 - 0.135 = 1.065 m up to 1.7 - 0.345 - 0.135 = 1.22 m, and from
    // 0.35 to 0.53 m ahead.
    ASSERT_TRUE(orvane.Run(fmt::format("drag 0 {} 0.53 1\nwait 0.5", 1.7F - 0.345F - kGripDrop)));
    EXPECT_EQ(orvane.Quit(), 0);
  }
  const UserData adjusted = saved();
  EXPECT_NEAR(adjusted.BeltGuiVerticalOffsetFromHeadMeters, -0.345, 0.02);
  // The grip sits 0.1 m inside the panel's radius, so 0.53 m ahead makes 0.63.
  EXPECT_NEAR(adjusted.BeltGuiPanelRadius, 0.63, 0.03);

  // The handle is found at its new place, and a short pull moves the belt on from there.
  Program orvane({.dataFolder = folder.Path(), .size = "640x360"});
  ASSERT_TRUE(orvane.Run("expect Lock\nwait 1.5\nhead 0 1.7 0 0 40"));
  // Works the grip's place out from the saved values, not from the drag's target, since the
  // tolerances above let the two differ by centimetres.
  const float height = 1.7F + adjusted.BeltGuiVerticalOffsetFromHeadMeters - kGripDrop;
  const float ahead = adjusted.BeltGuiVerticalOffsetFromCenterMeters + adjusted.BeltGuiPanelRadius - 0.1F;
  ASSERT_TRUE(orvane.Run(fmt::format("point 0 {0} {1}\nwait 0.2\ndrag 0 {2} {1} 0.5", height, ahead, height + 0.1F)));
  ASSERT_TRUE(orvane.Run("click Lock\nexpect Unlock"));
  EXPECT_EQ(orvane.Quit(), 0);
  // The pull is 0.1 m; more than 0.04 of it has to arrive in the file.
  EXPECT_GT(saved().BeltGuiVerticalOffsetFromHeadMeters, adjusted.BeltGuiVerticalOffsetFromHeadMeters + 0.04);
}

}  // namespace
}  // namespace Corvendale::Testing
