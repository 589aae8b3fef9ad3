#include "links/mavlink/families.h"
#include "links/parrot/parrot_source.h"
#include "proto/webrtc.pb.h"
#include "tests/links/support/discovery_peer.h"
#include "tests/links/support/hex.h"
#include "tests/links/support/mavlink_drone.h"
#include "tests/links/support/tak_sender.h"
#include "tests/support/waiting.h"
#include "tests/system/support/calibration.h"
#include "tests/telemetry/support/envelope_sender.h"
#include "tests/video/support/streaming_drone.h"
#include "tests/video/support/test_card.h"
#include "tests/video/support/video_peers.h"

namespace Corvendale::Testing {
namespace {

class VideoInFlight : public testing::TestWithParam<DroneKind> {
 protected:
  // Looks at the EFPV screen until the test card is there, or has gone.
  testing::AssertionResult WaitForCard(bool shown, std::string_view moment) {
    testing::AssertionResult seen = testing::AssertionFailure();
    const auto isAsWanted = [&] {
      EXPECT_TRUE(orvane.Run("wait 0.5"));
      screen = orvane.Screenshot(fmt::format("video-{}-{}", EnumName(GetParam()), moment));
      seen = ShowsTestCard(screen);
      return static_cast<bool>(seen) == shown;
    };
    return PumpUntil(isAsWanted, 60s) ? testing::AssertionSuccess() : testing::AssertionFailure() << seen.message();
  }

  Program orvane{InFlight({.environment = {{"ORVANE_RTSP_USER", StreamingDrone::kUser},
                                           {"ORVANE_RTSP_PASSWORD", StreamingDrone::kPassword}}})};
  Engine::Bitmap screen;
};

TEST_P(VideoInFlight, ShowsGreysReturnsAndQuitsInMidStream) {
  EnvelopeBuilder parked;
  ASSERT_TRUE(Calibrate(orvane, parked, {.location = StreamingDrone::kLocation}));
  ASSERT_TRUE(orvane.Run("click EFPV View\nhead 0 1.7 0 0 0\nexpect No video"));
  std::optional<StreamingDrone> drone(GetParam());
  ASSERT_TRUE(WaitForCard(true, "live"));

  drone.reset();
  // Each link has its own time-out, and a stall shows the same look well before.
  ASSERT_TRUE(PumpUntil(
      [&] {
        return std::ranges::any_of(orvane.Texts(), [](const std::string& text) {
          return text.find("Drone connection lost") != std::string::npos;
        });
      },
      60s));
  ASSERT_TRUE(WaitForCard(false, "lost"));
  EXPECT_GT(CountPixels(screen, IsColor(0x808080)), 10000) << "what was green is grey";
  EXPECT_TRUE(orvane.Run("expect No video"));

  drone.emplace(GetParam());
  ASSERT_TRUE(WaitForCard(true, "back"));
  EXPECT_EQ(orvane.Quit(), 0);
  EXPECT_EQ((orvane.Log() + orvane.Process().Errors()).find("t0psecret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VideoInFlight, testing::ValuesIn(EnumValues<DroneKind>()),
                         [](const auto& info) { return std::string(EnumName(info.param)); });

// The relay's drone is heard first, and a drone with a camera joins it: found as a peer, or by its MAVLink link.
class VideoAfterAnotherDrone : public VideoInFlight {};

TEST_P(VideoAfterAnotherDrone, ShowsTheCameraOfTheDroneThatJoins) {
  EnvelopeBuilder parked;
  ASSERT_TRUE(Calibrate(orvane, parked, {.location = StreamingDrone::kLocation}));
  ASSERT_TRUE(orvane.Run("click EFPV View\nhead 0 1.7 0 0 0\nexpect No video"));
  EnvelopeBuilder relayed;
  EnvelopeSender().Send(relayed.Vehicle());
  ASSERT_TRUE(orvane.Run("expect Drone has been connected successfully"));
  const StreamingDrone drone(GetParam());
  EXPECT_TRUE(WaitForCard(true, "after-another"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, VideoAfterAnotherDrone, testing::Values(DroneKind::Mavic3, DroneKind::DeltaQuad),
                         [](const auto& info) { return std::string(EnumName(info.param)); });

// The drone's camera stalls while its link goes on. No display passes the frozen picture off as live: each shows it
// grey and says "No video", as when the link is lost, until the stream goes on.
TEST(VideoStall, EveryDisplayShowsTheFrozenPictureAsNoVideoUntilTheStreamGoesOn) {
  Program orvane(InFlight());
  EnvelopeBuilder parked;
  ASSERT_TRUE(Calibrate(orvane, parked, {.location = StreamingDrone::kLocation}));
  MavlinkDrone link(Links::kNordicDrones.localPort);
  // Low, so that its panel is in view.
  link.Fly({.latitude = StreamingDrone::kLocation.Latitude,
            .longitude = StreamingDrone::kLocation.Longitude,
            .altitudeAgl = 1.5});
  RtpSender camera(11224, 96);
  ASSERT_TRUE(orvane.Run("click EFPV View\nhead 0 1.7 0 0 0"));
  ASSERT_TRUE(PumpUntil([&] { return ShowsTestCard(orvane.Screenshot()); }, 60s));
  ASSERT_TRUE(orvane.Run("expect-no No video"));

  camera.Stall(true);
  // The texts come quicker than a screenshot. The notice and the grey come in the same frame.
  const auto saysNoVideo = [&] { return std::ranges::count(orvane.Texts(), "No video") > 0; };
  ASSERT_TRUE(PumpUntil(saysNoVideo, 3s)) << "a stall of 3 s";
  const Engine::Bitmap screen = orvane.Screenshot("video-stall-efpv");
  EXPECT_FALSE(ShowsTestCard(screen));
  EXPECT_GT(CountPixels(screen, IsColor(0x808080)), 10000) << "what was green is grey";
  // Each display in its view, for the eye.
  ASSERT_TRUE(orvane.Run("click Sky View\nhead 0 1.7 0 0 0\nexpect No video"));
  orvane.Screenshot("video-stall-sky");
  ASSERT_TRUE(orvane.Run("click Normal View\nhead 0 1.7 0 0 0\nexpect No video"));
  orvane.Screenshot("video-stall-panel");

  camera.Stall(false);
  ASSERT_TRUE(orvane.Run("click EFPV View\nhead 0 1.7 0 0 0"));
  EXPECT_TRUE(PumpUntil([&] { return ShowsTestCard(orvane.Screenshot("video-stall-over")); }, 60s));
  EXPECT_TRUE(orvane.Run("expect-no No video"));
  EXPECT_EQ(orvane.Quit(), 0);
}

// A Parrot stream whose description names no drone: its telemetry has no vehicle to go with, and is refused.
TEST(VideoParrot, TelemetryBeforeTheDroneIsDescribedIsAConsumerError) {
  Program orvane{InFlight()};
  EnvelopeBuilder parked;
  ASSERT_TRUE(Calibrate(orvane, parked, {.location = StreamingDrone::kLocation}));
  // A version 3 record as the proxy sends it: shifted by two bytes and padded to whole words.
  const std::string record = FromHex(
                                 "0000000c80000f20000006100000"
                                 "0000000b01800000fe0003002d41000000002d41") +
                             std::string(33, '\0') + FromHex("4d00000000");
  const RtspServer camera(
      RtspStream{.path = "/live", .extensionId = Links::TelemetrySourceParrot::kMetaV3Proxy, .extension = record});
  const DiscoveryPeer peer("parrot");

  ASSERT_TRUE(orvane.WaitForLog("[E] [TelemetrySourceParrot] Parrot telemetry consumer error"));
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST(VideoProjection, PaintsTheWorldBeforeTheDroneInTheSkyView) {
  Program orvane(InFlight());
  EnvelopeBuilder parked;
  ASSERT_TRUE(Calibrate(orvane, parked, {.location = StreamingDrone::kLocation}));
  ASSERT_TRUE(orvane.Run("click Sky View\nhead 0 1.7 0 0 0\nwait 1"));
  orvane.Screenshot("video-projection-dark");
  const StreamingDrone drone(DroneKind::NordicDrones);
  ASSERT_TRUE(orvane.Run("expect-no No video\nhead 0 1.7 0 0 0\nwait 1"));
  const auto cardPixels = [&] { return CountPixels(orvane.Screenshot("video-projection"), IsColor(0xFF0000, 16)); };
  const int onTheScreenAlone = cardPixels();

  ASSERT_TRUE(orvane.Run("click Video Projection\nhead 0 1.7 0 0 0\nwait 1"));
  EXPECT_GT(cardPixels(), onTheScreenAlone * 2);
  EXPECT_TRUE(ShowsTestCard(orvane.Screenshot()));
}

// A relay is asked for its video when it is found, and told to stop it when it leaves.
TEST(VideoSignals, ARelayThatLeavesIsToldToStop) {
  Program orvane(InFlight());
  DiscoveryPeer relay("mavic2");
  const auto signalAt = [&](std::size_t index) {
    Wire::Signal signal;
    if (!PumpUntil([&] { return relay.Signals().size() > index; }, 30s)) return signal;
    EXPECT_TRUE(signal.ParseFromString(relay.Signals().at(index)));
    return signal;
  };
  ASSERT_TRUE(orvane.Run("wait 0"));
  EXPECT_EQ(signalAt(0).start().preferred_codec(), Wire::Start::H264);

  relay.SendDisconnect();
  EXPECT_TRUE(signalAt(1).has_stop());
  ASSERT_TRUE(orvane.WaitForLog("Lost peer 127.0.0.1, stopping video ..."));
  EXPECT_EQ(orvane.Quit(), 0);
  EXPECT_EQ(orvane.Log().find("No peer to send signal to"), std::string::npos);
}

TEST(VideoAddress, CannotAddElementsToThePipeline) {
  Program orvane(InFlight());
  const auto file = orvane.DataFolder() / "planted";
  TakSender sender;
  sender.KeepSending({.xmlDetail = TakDetailWithVideo(
                          fmt::format("rtsp://127.0.0.1/x fakesrc ! filesink location={} fakesrc", file.string()))});
  // The launcher refuses the empty address before any is found; this is the hostile URL's own refusal.
  ASSERT_TRUE(orvane.WaitForLog("[TelemetrySourceTak] Refused a video address that is not a plain RTSP URL"));
  EXPECT_EQ(orvane.Quit(), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace Corvendale::Testing
