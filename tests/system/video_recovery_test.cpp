// The video comes back by itself after the ordinary faults of a field: a camera that is away for a while, late or
// restarting, an account that the camera refuses, and a second drone family on the same network.

#include <sstream>
#include <thread>

#include "links/mavlink/families.h"
#include "tests/links/support/mavlink_drone.h"
#include "tests/links/support/repeater.h"
#include "tests/support/waiting.h"
#include "tests/system/support/calibration.h"
#include "tests/video/support/streaming_drone.h"
#include "tests/video/support/test_card.h"
#include "tests/video/support/video_peers.h"

namespace Corvendale::Testing {
namespace {

// The program tells of the first frame after every launch.
constexpr std::string_view kFramesCame = "Pipeline is outputting frames";
constexpr std::string_view kMavic3Attempt = "[Mavic3Launcher] Connecting to";
constexpr std::string_view kAskedAgain = "No video from the camera";

int Count(const std::string& text, std::string_view part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Lines that tell of the refusal. The log's own count of the repeats of a first one, which can come after the later
// attempts, is no new telling.
int CountRefusals(const std::string& log) {
  int count = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Unauthorized") != std::string::npos && line.find(" more in the last ") == std::string::npos) ++count;
  }
  return count;
}

void PumpFor(Duration duration) {
  const Instant end = Clock::Now() + duration;
  (void)PumpUntil([end] { return Clock::Now() >= end; }, duration + 1s);
}

class VideoRecovery : public testing::Test {
 protected:
  void Fly(const char* password = StreamingDrone::kPassword) {
    orvane.emplace(
        InFlight({.environment = {{"ORVANE_RTSP_USER", StreamingDrone::kUser}, {"ORVANE_RTSP_PASSWORD", password}}}));
    EnvelopeBuilder parked;
    ASSERT_TRUE(Calibrate(*orvane, parked, {.location = StreamingDrone::kLocation}));
    ASSERT_TRUE(orvane->Run("click EFPV View\nhead 0 1.7 0 0 0\nexpect No video"));
  }

  int CountInLog(std::string_view part) const { return Count(orvane->Log(), part); }
  [[nodiscard]] testing::AssertionResult WaitForCount(std::string_view part, int count, Duration limit) const {
    if (PumpUntil([&] { return CountInLog(part) >= count; }, limit)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\"" << part << "\" is not in the log " << count << " times:\n"
                                       << orvane->Log().substr(orvane->Log().size() > 6000 ? orvane->Log().size() - 6000
                                                                                           : 0);
  }
  // Frames that come within the limit, and then the test card on the screen.
  [[nodiscard]] testing::AssertionResult WaitForNewFrames(Duration limit, std::string_view moment) {
    const int before = CountInLog(kFramesCame);
    if (auto came = WaitForCount(kFramesCame, before + 1, limit); !came) return came;
    EXPECT_TRUE(orvane->Run("wait 0.5"));
    return ShowsTestCard(orvane->Screenshot(fmt::format("video-recovery-{}", moment)));
  }

  std::optional<Program> orvane;
};

// The camera's server goes away for a while, and the link stays up.
class Mavic3Outage : public VideoRecovery, public testing::WithParamInterface<int> {};

TEST_P(Mavic3Outage, VideoReturnsWithinFiveSecondsOfTheServer) {
  Fly();
  StreamingDrone drone(DroneKind::Mavic3);
  ASSERT_TRUE(WaitForCount(kFramesCame, 1, 60s));
  drone.SetCamera(false);
  PumpFor(std::chrono::seconds(GetParam()));
  drone.SetCamera(true);
  EXPECT_TRUE(WaitForNewFrames(5s, fmt::format("mavic3-{}s", GetParam())));
  EXPECT_EQ(orvane->Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seconds, Mavic3Outage, testing::Values(3, 6, 60));

TEST_F(VideoRecovery, Mavic3VideoReturnsWhenTheLinkComesBackBeforeTheServer) {
  Fly();
  std::optional<StreamingDrone> drone(DroneKind::Mavic3);
  ASSERT_TRUE(WaitForCount(kFramesCame, 1, 60s));
  drone.reset();
  ASSERT_TRUE(orvane->WaitForLog("Lost peer"));
  drone.emplace(DroneKind::Mavic3, false);
  // The link is back, and the camera is asked for its video more than the three times that it is given.
  const int attempts = CountInLog(kMavic3Attempt);
  ASSERT_TRUE(WaitForCount(kMavic3Attempt, attempts + 5, 30s));
  drone->SetCamera(true);
  EXPECT_TRUE(WaitForNewFrames(5s, "mavic3-link-first"));
  EXPECT_EQ(orvane->Quit(), 0);
}

TEST_F(VideoRecovery, ARefusedAccountIsToldOnceAndRetriedSlowlyWithoutShowingConnected) {
  Fly("not-the-password");
  const StreamingDrone drone(DroneKind::Mavic3);
  ASSERT_TRUE(orvane->WaitForLog("[Mavic3Launcher] statcollector has bus error: Unauthorized"));
  const Instant refused = Clock::Now();
  const int toldOfRefusal = CountRefusals(orvane->Log());
  ASSERT_TRUE(WaitForCount(kMavic3Attempt, 3, 60s));
  EXPECT_GT(Clock::Now() - refused, 10s) << "two more attempts, slowly";

  const std::string log = orvane->Log();
  EXPECT_EQ(Count(log, "Video connected"), 0);
  EXPECT_EQ(Count(log, "Video disconnected"), 0) << "it never was connected";
  EXPECT_EQ(CountRefusals(log), toldOfRefusal);
  EXPECT_EQ(Count(log, "not-the-password"), 0);
  EXPECT_EQ(orvane->Quit(), 0);
}

// The Parrot's server answers before its stream is there.
TEST_F(VideoRecovery, AParrotStreamThatIsNotThereYetIsAskedForAgain) {
  Fly();
  StreamingDrone drone(DroneKind::Parrot, false);
  {
    const RtspServer starting(RtspStream{.path = "/starting"});
    ASSERT_TRUE(orvane->WaitForLog("[ParrotLauncher] sdpdump has bus error"));
  }
  drone.SetCamera(true);
  EXPECT_TRUE(WaitForNewFrames(15s, "parrot-late"));
  EXPECT_EQ(orvane->Quit(), 0);
}

// The camera of a drone found by its own link is ready only some seconds after the drone, and restarts in flight.
class LateCamera : public VideoRecovery, public testing::WithParamInterface<DroneKind> {};

TEST_P(LateCamera, ShowsTheCameraOnceReadyAndAfterItRestarts) {
  Fly();
  StreamingDrone drone(GetParam(), false);
  ASSERT_TRUE(orvane->WaitForLog(fmt::format("launched by {}Launcher", EnumName(GetParam()))));
  PumpFor(6s);
  drone.SetCamera(true);
  ASSERT_TRUE(WaitForNewFrames(5s, fmt::format("{}-late", EnumName(GetParam()))));

  drone.SetCamera(false);
  PumpFor(5s);
  drone.SetCamera(true);
  EXPECT_TRUE(WaitForNewFrames(5s, fmt::format("{}-restarted", EnumName(GetParam()))));

  // Quits while it asks the camera again.
  drone.SetCamera(false);
  EXPECT_TRUE(WaitForCount(kAskedAgain, 3, 20s));
  PumpFor(3s);
  EXPECT_EQ(orvane->Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LateCamera,
                         testing::Values(DroneKind::DeltaQuad, DroneKind::DroneLab, DroneKind::Herelink,
                                         DroneKind::Tak),
                         [](const auto& info) { return std::string(EnumName(info.param)); });

// A Herelink controller is heard first, alone. A NordicDrones drone with its video joins it, and then the Herelink
// controller falls silent.
TEST_F(VideoRecovery, EachDroneFamilyIsHeardByItself) {
  Fly();
  MavlinkDrone herelink(Links::kHerelink.localPort);
  std::optional<std::jthread> controller = Repeat(200ms, [&herelink] { herelink.SendControllerHeartbeat(); });
  ASSERT_TRUE(orvane->WaitForLog("[TelemetrySourceHerelink] Controller found"));

  std::optional<StreamingDrone> drone(DroneKind::NordicDrones);
  ASSERT_TRUE(WaitForNewFrames(20s, "two-families"));
  controller.reset();
  PumpFor(7s);
  EXPECT_EQ(CountInLog("launched by NordicDronesLauncher"), 1);

  drone.reset();
  EXPECT_TRUE(orvane->WaitForLog("Pipeline stopped by NordicDronesLauncher"));
  EXPECT_EQ(orvane->Quit(), 0);
}

}  // namespace
}  // namespace Corvendale::Testing
