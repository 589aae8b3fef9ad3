/*
 * Drives the HUD's connection and battery monitors through simulated time and checks the status
 * messages, indicators and log lines that result. The fixture builds the HUD, swaps in a scripted
 * network probe, and lets time pass with RunFor. Each call of Said takes the messages raised since
 * the one before, so the expected lists are exact and their order matters. Two tests leave the
 * script aside and try the real probe and the reading of battery files, and one waits in real time
 * for a background reader.
 */
#include <deque>
#include <thread>

#include "core/async/dispatcher.h"
#include "core/records/entities.h"
#include "hud/instruments/status_indicators.h"
#include "hud/monitors/batteries.h"
#include "hud/monitors/connections.h"
#include "tests/hud/hud_test.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/tasks.h"

namespace Corvendale::Hud {
namespace {

using testing::ElementsAre;

// Its pings take the listed times, then fail.
class ScriptedNetwork : public NetworkProbe {
 public:
  // As slow as a worker that the machine is too busy to run for a while, which the test must not depend on.
  bool IsNetworkPresent() override {
    std::this_thread::sleep_for(20ms);
    return isPresent;
  }
  bool AnswersAtOnce() const override { return true; }

  // The first lookup fails and later ones give loopback, so a test that gets as far as a ping has
  // also shown that a failed lookup is tried again.
  Task<IpAddress> Resolve(std::string) override {
    if (++lookups == 1) throw SocketError("No such host");
    co_return IpAddress::Loopback();
  }

  // The entry is taken off before the wait, so a ping that its caller gives up on has still used
  // up its turn. An empty script makes a ping fail at once, and a forbidden ping throws before it
  // touches the script.
  Task<std::optional<Duration>> Ping(IpAddress) override {
    if (!isPermitted) throw PingNotPermitted("No");
    if (roundTrips.empty()) co_return std::nullopt;
    const Duration time = roundTrips.front();
    roundTrips.pop_front();
    co_await Delay(time);
    co_return time;
  }

  bool isPresent = true;
  bool isPermitted = true;
  int lookups = 0;
  std::deque<Duration> roundTrips;
};

class MonitorsTest : public HudTest {
 protected:
  // The probe and the host are put in place before the first RunFor, so the checks made as time
  // passes meet the script.
  void StartOnNetwork(std::string pingHost) {
    scene.Build([this] { BuildHud(stage); });
    The<ConnectionsManager>().probe = network;
    The<ConnectionsManager>().pingHost = std::move(pingHost);
    RunFor(1s);
  }

  void HearDrone() { telemetry.SendRecord(VehicleEntity({}, 1, "Kestrel", "", false, {})); }

  // Since the last call.
  std::vector<std::string> Said() {
    std::vector<std::string> lines;
    for (const auto& status : events.All<StatusMessageEvent>()) {
      lines.push_back(fmt::format("{} {}", status.Level, status.Message));
    }
    // Clear names no event type, so a test that counts events of another type must do so before it
    // calls Said.
    events.Clear();
    return lines;
  }

  // The manager shares this object, so a test can change the script or the flags while the HUD
  // runs.
  const std::shared_ptr<ScriptedNetwork> network = std::make_shared<ScriptedNetwork>();
  Testing::LogCapture log;
};

TEST_F(MonitorsTest, DroneIsLostAfterSixSilentSecondsOrWithItsController) {
  network->isPresent = false;
  StartOnNetwork("");
  HearDrone();
  // This stops just short of the six seconds: silence of 5.9 seconds must raise nothing, and the
  // two seconds that follow take it to 7.9.
  RunFor(5900ms);
  EXPECT_THAT(Said(), ElementsAre("0 Drone has been connected successfully"));
  RunFor(2s);
  EXPECT_THAT(Said(), ElementsAre("2 CAUTION! Drone connection lost!"));
  EXPECT_TRUE(Reads("Connection lost!") && Find("Drone link").Find("Error")->IsActiveSelf());

  discovery->OnPeerFound.Send({});
  HearDrone();
  EXPECT_FALSE(Reads("Connection lost!") || Find("Drone link").Find("Error")->IsActiveSelf());
  // Throws away the messages of the reconnection, so that the next list holds the losses alone.
  Said();
  discovery->OnPeerLost.Send("relay");
  RunFor(1s);
  // One second is far less than the six of silence, so the drone is given up here because its
  // controller went, and it is reported after the controller.
  EXPECT_THAT(Said(), ElementsAre("2 CAUTION! Controller connection lost!", "2 CAUTION! Drone connection lost!"));
}

TEST_F(MonitorsTest, InternetIsLostAfterTwoFailedPingsOrWithTheNetwork) {
  // An hour outlasts the ping's time limit and so stands for a lost ping. The 20 ms between the
  // first hour and the next two breaks the run of failures; only the later pair comes in
  // succession.
  network->roundTrips = {950ms, 1h, 20ms, 1h, 1h, 400ms};
  StartOnNetwork("ping.test");
  RunFor(6s);
  // One lookup failed and one succeeded. The pings after that reuse the address.
  EXPECT_EQ(network->lookups, 2);
  EXPECT_THAT(Said(), ElementsAre("0 Is Connected to a network", "0 Has Internet connection",
                                  "2 Experiencing high lag in internet connection"));

  // The second timeout is the first of the final pair. Neither a lone failure nor the quick answer
  // before it is worth a message, so nothing has been said by now.
  ASSERT_TRUE(RunUntil([this] { return log.Count("Internet ping timed out after") == 2; }, 60s));
  EXPECT_TRUE(Said().empty());
  RunFor(15s);
  EXPECT_THAT(Said(), ElementsAre("2 Internet connection timed out!"));
  RunFor(5s);
  EXPECT_THAT(Said(), ElementsAre("0 Has Internet connection", "1 Experiencing some lag in internet connection"));
  network->isPresent = false;
  RunFor(6s);
  EXPECT_THAT(Said(), ElementsAre("2 No network connection", "2 Not connected to Internet"));
}

TEST_F(MonitorsTest, ForbiddenPingIsLoggedOnceAndIsNoOutage) {
  network->isPermitted = false;
  StartOnNetwork("ping.test");
  RunFor(25s);
  // The refusal is logged once in 25 seconds, and no message claims that the Internet is there or
  // lost.
  EXPECT_EQ(log.Count("ICMP is not permitted"), 1);
  EXPECT_THAT(Said(), ElementsAre("0 Is Connected to a network"));
}

TEST(NetworkProbeTest, PingsLoopbackWhichCountsAsNoNetwork) {
  NetworkProbe probe;
  // This is the real probe, so the result depends on where the test runs: loopback must be the one
  // network there.
  EXPECT_FALSE(probe.IsNetworkPresent());
  EXPECT_TRUE(Testing::Await(probe.Ping(Testing::Await(probe.Resolve("127.0.0.1")))).has_value());
}

TEST_F(MonitorsTest, BatterySymbolFollowsLevelAndLinkAndALowLevelIsReportedOnce) {
  network->isPresent = false;
  StartOnNetwork("");
  Services::Send(ApplicationStateEvent(ApplicationStates::Calibrated));
  RunFrames();
  const auto& symbol = *Find("UAV cell").GetInChildren<BatteryIndicator>();
  // The text cuts off fractions, so 0.857 reads 85%. Yet 0.53F is stored slightly below 0.53 and
  // must still read 53%, not 52%. The colours pin the limits: 0.2 is red while 0.21 is yellow, and
  // 0.4 is still yellow.
  for (const auto& [level, text, color] : {std::tuple(0.857F, "85%", symbol.batteryGreen),
                                           {0.53F, "53%", symbol.batteryGreen},
                                           {0.4F, "40%", symbol.batteryYellow},
                                           {0.2F, "20%", symbol.batteryRed},
                                           {0.21F, "21%", symbol.batteryYellow},
                                           {0.19F, "19%", symbol.batteryRed}}) {
    telemetry.Send<VehicleBatteryLevel>(level);
    telemetry.Send<VehicleBatteryLevel>(level);
    EXPECT_EQ(symbol.infoText->Get(), text);
    EXPECT_EQ(symbol.batteryLevelMesh->material.color, color) << text;
  }
  // Twelve sends make six events, because a repeated level raises none. The level is low at 0.2
  // and again at 0.19, with 0.21 between, and still there is one warning.
  EXPECT_EQ(events.Count<BatteryLevelEvent>(BatteryLevelTarget::Drone), 6U);
  EXPECT_THAT(Said(), ElementsAre("2 CAUTION! Drone battery low!"));
  Services::Send(DroneConnectionStateEvent(ConnectionStates::Disconnected));
  EXPECT_EQ(symbol.infoText->Get(), "- %");
  EXPECT_TRUE(symbol.batteryDash->IsActiveSelf());
}

TEST(MachineBatteryTest, IsTheSystemsOwnOrNone) {
  const Testing::TemporaryFolder supplies;
  EXPECT_EQ(ReadMachineBatteryLevel(supplies / "missing"), std::nullopt);
  // None of these counts: the first is mains power, the mouse's battery has the scope of a device,
  // and BAT0 has a negative capacity. Were the mouse let through, the level would be 0.05.
  for (const auto& [file, text] : {std::pair("AC/type", "Mains\n"),
                                   {"mouse/type", "Battery\n"},
                                   {"mouse/scope", "Device\n"},
                                   {"mouse/capacity", "5\n"},
                                   {"BAT0/type", "Battery\n"},
                                   {"BAT0/capacity", "-1\n"}}) {
    Testing::WriteFile(supplies / file, text);
  }
  EXPECT_EQ(ReadMachineBatteryLevel(supplies.Path()), std::nullopt);
  Testing::WriteFile(supplies / "BAT0/capacity", "75\n");
  EXPECT_EQ(ReadMachineBatteryLevel(supplies.Path()), 0.75F);
}

// The reads happen on a thread of the manager's own; the frames only pick up the latest.
TEST_F(MonitorsTest, TheMachinesBatteryIsReadAgainWhileItRuns) {
  const Testing::TemporaryFolder supplies;
  Testing::WriteFile(supplies / "BAT0/type", "Battery\n");
  Testing::WriteFile(supplies / "BAT0/capacity", "75\n");
  AddObject().Add<BatteryLevelManager>().powerSupplies = supplies.Path();
  const auto headset = [this] { return events.Last<BatteryLevelEvent>(BatteryLevelTarget::Headset).BatteryLevel; };
  // Both 0.75 and 0.5 are exact in binary, so comparing the floats for equality is sound.
  ASSERT_TRUE(RunInRealTimeUntil([&] { return headset() == 0.75F; }));
  Testing::WriteFile(supplies / "BAT0/capacity", "50\n");
  ASSERT_TRUE(RunInRealTimeUntil([&] { return headset() == 0.5F; }));
  std::filesystem::remove(supplies / "BAT0/capacity");
  // The third event is the one for the missing file. A count of exactly three also shows that
  // reading an unchanged level again raises nothing.
  ASSERT_TRUE(RunInRealTimeUntil([&] { return events.Count<BatteryLevelEvent>(BatteryLevelTarget::Headset) == 3; }));
  EXPECT_EQ(headset(), std::nullopt);
}

}  // namespace
}  // namespace Corvendale::Hud
