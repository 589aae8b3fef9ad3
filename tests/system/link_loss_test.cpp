// A drone's link whose every sender falls silent: the HUD soon shows the drone and its controller lost, and both back
// with the next message of each.

#include <algorithm>
#include <functional>
#include <thread>

#include "links/mavlink/families.h"
#include "tests/links/support/hex.h"
#include "tests/links/support/repeater.h"
#include "tests/links/support/tak_sender.h"
#include "tests/support/udp_peer.h"
#include "tests/support/waiting.h"
#include "tests/system/support/calibration.h"

namespace Corvendale::Testing {
namespace {

using Links::MavlinkFamily;

// The alert beside the drone's and the controller's link icons while the link is lost.
constexpr std::string_view kLostAlert = "Connection lost!";

class LinkLoss : public testing::Test {
 protected:
  // Of the drone and the controller, those shown lost.
  int LostLinks() { return static_cast<int>(std::ranges::count(orvane.Texts(), kLostAlert)); }

  testing::AssertionResult WaitForLostLinks(int count) {
    if (PumpUntil([&] { return LostLinks() == count; }, 30s)) return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure() << "not " << count << " links lost; shown:";
    for (const std::string& text : orvane.Texts()) failure << "\n  " << text;
    return failure;
  }

  // Until the HUD has shown the drone connected for a while.
  void KeepConnected(const std::function<void()>& speak) {
    const std::jthread speaking = Repeat(1s, speak);
    ASSERT_TRUE(orvane.Run("expect Drone has been connected successfully\nwait 2"));
    EXPECT_EQ(LostLinks(), 0);
  }

  Program orvane{InFlight({.size = "320x180"})};
};

// MAVLink 1 heartbeats, made by hand: the ground station's (system 255, component 190) and the autopilot's (1, 1).
const std::string kControllerHeartbeat = FromHex("fe0900ffbe000000000006080004034921");
const std::string kDroneHeartbeat = FromHex("fe0900010100000000000203000303d598");

class MavlinkLinkLoss : public LinkLoss, public testing::WithParamInterface<const MavlinkFamily*> {
 protected:
  void Beat() {
    link.Send(GetParam()->localPort, kControllerHeartbeat);
    link.Send(GetParam()->localPort, kDroneHeartbeat);
  }

  UdpPeer link;
};

TEST_P(MavlinkLinkLoss, ShowsTheDroneAndTheControllerLostSoonAndBackWithTheNextHeartbeat) {
  ASSERT_NO_FATAL_FAILURE(KeepConnected([this] { Beat(); }));
  Beat();
  const Instant lastHeartbeat = Clock::Now();
  ASSERT_TRUE(WaitForLostLinks(2));
  EXPECT_LT(Clock::Now() - lastHeartbeat, 7.5s);
  EXPECT_TRUE(orvane.Run("expect CAUTION! Drone connection lost!"));

  Beat();
  EXPECT_TRUE(WaitForLostLinks(0));
  EXPECT_TRUE(orvane.Run("expect Drone has been connected successfully"));
  EXPECT_EQ(orvane.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, MavlinkLinkLoss,
                         testing::Values(&Links::kNordicDrones, &Links::kDroneLab, &Links::kDeltaQuad, &Links::kXBlade,
                                         &Links::kHerelink),
                         [](const auto& family) {
                           return std::string(family.param->logCategory.substr(std::size("TelemetrySource") - 1));
                         });

// Its controller is given ten seconds.
TEST_F(LinkLoss, ShowsATakDroneLostSoonAndItsControllerAfterTenSecondsAndBothBackWithTheirNextEvents) {
  TakSender sender;
  const auto speak = [&sender] {
    sender.SendController();
    sender.SendDrone();
  };
  ASSERT_NO_FATAL_FAILURE(KeepConnected(speak));
  speak();
  const Instant lastEvent = Clock::Now();
  ASSERT_TRUE(WaitForLostLinks(1));
  EXPECT_LT(Clock::Now() - lastEvent, 7.5s);
  EXPECT_TRUE(orvane.Run("expect CAUTION! Drone connection lost!"));
  ASSERT_TRUE(WaitForLostLinks(2));
  EXPECT_LT(Clock::Now() - lastEvent, 12.5s);

  speak();
  EXPECT_TRUE(WaitForLostLinks(0));
  EXPECT_EQ(orvane.Quit(), 0);
}

}  // namespace
}  // namespace Corvendale::Testing
