/*
 * Plays the built-in demo as a user would, by clicks and pinches, and checks that the view
 * changes, that pinches set markers only where they should, and that losing a real drone does not
 * start the demo. The scripts wait for texts on the panels, while the markers and connection
 * states are read from the event log.
 */
#include "tests/system/support/calibration.h"
#include "tests/video/support/streaming_drone.h"

namespace Corvendale::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kLogEvents = R"({"LogSetting": {"MinimumLogLevel": "Debug", "LogEvents": true}})";
constexpr const char* kLaunchDemo = "click Accept\nclick Demo\nexpect Transmitter connected successfully";

// The share of the pixels that clearly differ.
double Difference(const Engine::Bitmap& a, const Engine::Bitmap& b) {
  constexpr int kClearly = 24;
  std::size_t count = 0;
  // Compares the green channel alone: a change from 100 to 124 does not count, one to 125 does.
  // Both pictures must be of the same size.
  for (std::size_t i = 0; i < a.pixels.size(); ++i) count += std::abs(a.pixels[i].g - b.pixels[i].g) > kClearly;
  return static_cast<double>(count) / a.pixels.size();
}

TEST(DemoSystem, ANewcomerIsFlyingAfterThreeClicks) {
  Program orvane;
  ASSERT_TRUE(orvane.Run(kLaunchDemo));
  ASSERT_TRUE(orvane.Run("expect No video\nclick Play\nexpect-no No video\nhead 0 1.7 0 0 8"));
  const Engine::Bitmap early = orvane.Screenshot("demo_take_off");
  ASSERT_TRUE(orvane.Run("wait 8\nexpect Stop"));
  // More than one pixel in a hundred has to change in the eight seconds of flight.
  EXPECT_GT(Difference(early, orvane.Screenshot("demo_flight")), 0.01);
  EXPECT_EQ(orvane.Quit(), 0);
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("[E]")));
}

TEST(DemoSystem, APinchOnTheGroundSetsAMarkerAndOneOnAButtonOrTooShortDoesNot) {
  Program orvane({.settings = kLogEvents});
  ASSERT_TRUE(orvane.Run(kLaunchDemo));
  // The first pinch comes while the pointer is still on the button just clicked, so it must not
  // mark the ground. Only then does the pointer move to the ground.
  ASSERT_TRUE(orvane.Run("click Play\npinch 0.3\nhead 0 1.7 0 0 0\npoint -6 0 17"));
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("PlaceOnDrone")));
  // The ground can be hit once its tile has loaded.
  constexpr int kMostPinches = 40;
  // Stops at the first marker, so that normally a single one is set; forty rounds of 0.7 s allow
  // some 28 s for the tile.
  for (int pinch = 0; pinch < kMostPinches && orvane.Log().find("PlaceOnDrone") == std::string::npos; ++pinch) {
    ASSERT_TRUE(orvane.Run("pinch 0.2\nwait 0.5"));
  }
  // 6 m west and 7 m north of the take-off point.
  EXPECT_THAT(orvane.Log(), testing::ContainsRegex(R"(60\.22506.*25\.12989.*PlaceOnDrone)"));
  EXPECT_TRUE(orvane.Run("expect Lat: 60.22506"));
  // Too short a pinch marks nothing.
  const std::size_t marked = orvane.Log().size();
  // Searching the log from its present end leaves the marker set above out of the check.
  ASSERT_TRUE(orvane.Run("pinch 0.05\nwait 0.5\npinch 0.05\nwait 0.5"));
  EXPECT_EQ(orvane.Log().find("PlaceOnDrone", marked), std::string::npos);
}

TEST(DemoSystem, ARealDroneThatFallsSilentNeverBecomesTheDemoDrone) {
  Program orvane(InFlight({.settings = kLogEvents}));
  ASSERT_TRUE(orvane.Run("wait 0.5"));
  {
    // The drone falls silent when this block ends and destroys it.
    const StreamingDrone drone(DroneKind::NordicDrones);
    ASSERT_TRUE(orvane.WaitForLog("State = RealDroneConnected"));
    ASSERT_TRUE(orvane.Run("expect Drone has been connected successfully"));
  }
  ASSERT_TRUE(orvane.Run("expect CAUTION! Drone connection lost!"));
  ASSERT_TRUE(orvane.WaitForLog("State = DemoOnStop"));
  // Gives the demo time to start, if it wrongly would.
  ASSERT_TRUE(orvane.Run("wait 2"));
  const std::string log = orvane.Log();
  // Only what follows the loss counts, as the real drone may have logged the same signs while it
  // was connected.
  const std::string afterLoss = log.substr(log.find("State = DemoOnStop"));
  for (const char* sign : {"Transmitter connected successfully", "IsPlaying = True", "WorldOriginPositionEvent"}) {
    EXPECT_EQ(afterLoss.find(sign), std::string::npos) << sign;
  }
}

}  // namespace
}  // namespace Corvendale::Testing
