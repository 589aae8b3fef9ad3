// Real streams through the real GStreamer.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "links/discovery/broadcast_discovery.h"
#include "proto/data_video.pb.h"
#include "proto/envelope.pb.h"
#include "services/events/demo_events.h"
#include "telemetry/sources/udp_source.h"
#include "tests/links/support/p2p_peer.h"
#include "tests/links/support/tak_sender.h"
#include "tests/support/files.h"
#include "tests/video/support/streaming_drone.h"
#include "tests/video/support/test_card.h"
#include "tests/video/support/video_peers.h"
#include "tests/video/video_fixture.h"
#include "video/feed/developer_launchers.h"
#include "video/gstreamer/runtime.h"
#include "video/pipeline/statistics.h"

namespace Corvendale::Video {
namespace {

using namespace Testing;

class LiveVideo : public VideoFixture {
 protected:
  bool ShowsCard() { return LiveTexture() && ShowsTestCard(PictureOf(*LiveTexture(), true)); }
  bool WaitForCard() {
    return RunInRealTimeUntil([this] { return ShowsCard(); });
  }
  bool WaitForLog(std::string_view text) {
    return RunInRealTimeUntil([&] { return log.Contains(text); });
  }
};

class LiveDrone : public LiveVideo, public testing::WithParamInterface<std::pair<DroneKind, bool>> {
 protected:
  LiveDrone() {
    Deployment::Override({.rtspUser = StreamingDrone::kUser, .rtspPassword = StreamingDrone::kPassword});
    UserDataFile::Update([](UserData& data) { data.UseGstreamerGlue = GetParam().second; });
    discovery->AddSource(std::make_shared<Links::UdpBroadcastPeerDiscoveryService>("", 50020, 50021));
    hub->AddSource(std::make_shared<Telemetry::TelemetrySourceUdp>(50002));
    Start(Gstreamer::Real);
    discovery->Start();
  }

  std::optional<StreamingDrone> drone;
  std::optional<Location> location;
  Subscription monitor = hub->OnData.Subscribe([this](const DataEnvelope& envelope) {
    if (drone && envelope.has_vehicle()) SetDroneConnected(true);
    const auto& values = envelope.vehicle_telemetry();
    if (values.has_latitude()) location = Location(values.latitude(), values.longitude());
  });
};

// It ends in mid-stream, as a quit does.
TEST_P(LiveDrone, ShowsGreysAndReturns) {
  drone.emplace(GetParam().first);
  ASSERT_TRUE(WaitForCard());
  ASSERT_TRUE(RunInRealTimeUntil([this] { return location.has_value(); }));
  EXPECT_LT(location->ValueDistance(StreamingDrone::kLocation), 1e-5);
  auto& pipelines = Services::Get<GstreamerPipelineCoordinator>();
  EXPECT_GT(FilterRtpStats(pipelines.GetRtpStats()).bytesReceived, 0U);
  EXPECT_GT(pipelines.GetVideoStats().keyframes, 0U);

  drone.reset();
  const Instant lostAt = Clock::Now() + 7s;  // the links' own time-outs pass too
  ASSERT_TRUE(RunInRealTimeUntil([&] { return Clock::Now() > lostAt; }));
  SetDroneConnected(false);
  const auto isGrey = [](const Engine::Pixel& pixel) { return pixel.r == pixel.g && pixel.g == pixel.b; };
  EXPECT_TRUE(std::ranges::all_of(LiveTexture()->Pixels(), isGrey));

  drone.emplace(GetParam().first);
  EXPECT_TRUE(WaitForCard());
  EXPECT_FALSE(log.Contains("t0psecret"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LiveDrone,
                         testing::Values(std::pair(DroneKind::Mavic2, true), std::pair(DroneKind::Mavic3, true),
                                         std::pair(DroneKind::Mavic3, false), std::pair(DroneKind::Parrot, true),
                                         std::pair(DroneKind::NordicDrones, false),
                                         std::pair(DroneKind::DeltaQuad, true), std::pair(DroneKind::Tak, true)),
                         [](const auto& info) {
                           return fmt::format("{}{}", EnumName(info.param.first), info.param.second ? "" : "Direct");
                         });

// With the standard's example packet in its video, a TAK drone flies as the packet says.
TEST_F(LiveVideo, ATakDroneFliesAsItsVideosMetadataSays) {
  Start(Gstreamer::Real);
  std::optional<Wire::VehicleTelemetry> flight;
  std::optional<Wire::Gimbal> camera;
  const Subscription watching = hub->OnData.Subscribe([&](const DataEnvelope& envelope) {
    if (envelope.has_vehicle()) SetDroneConnected(true);
    if (envelope.vehicle_telemetry().has_heading_deg()) flight = envelope.vehicle_telemetry();
    if (envelope.has_gimbal()) camera = envelope.gimbal();
  });
  const RtspServer video(
      RtspStream{.path = "/tak", .klv = ReadFile(SourcePath("tests/video/data/DynamicOnlyMISMMSPacketData.bin"))});
  TakSender drone;
  drone.KeepSending({.xmlDetail = TakDetailWithVideo("rtsp://127.0.0.1:8554/tak")});

  ASSERT_TRUE(RunInRealTimeUntil([&] { return flight && camera; }));
  EXPECT_NEAR(flight->heading_deg(), 159.97436484321355, 360e-9);
  EXPECT_NEAR(flight->latitude(), 60.176822966978335, 180e-9);
  EXPECT_NEAR(flight->longitude(), 128.42675904204452, 360e-9);
  EXPECT_NEAR(camera->heading_deg(), 160.71921143697557, 360e-9);
  EXPECT_NEAR(camera->pitch_deg(), -168.79232483394085, 360e-9);
  EXPECT_EQ(camera->roll_deg(), 0);
}

TEST_F(LiveVideo, PlaysThePeerToPeerVideoWithoutLoggingItsSecrets) {
  const std::string groupSecret = "the group's hush-hush ! word";
  Deployment::Override({.p2pGroupSecret = groupSecret});
  Start(Gstreamer::Real);
  AddObject().Add<ParrotAiTestLauncher>();
  P2pPeer drone(P2pPeer::ConfigOf(groupSecret));
  PlayingPipeline camera(H264TestCard() + " ! video/x-h264,stream-format=avc ! appsink name=out");

  EXPECT_TRUE(RunInRealTimeUntil([&] {
    Wire::VideoMeta meta;
    const std::string frame = camera.Pull("out", meta.mutable_codec_data());
    drone.Publish(Wire::VIDEO_META, meta.SerializeAsString());
    drone.Publish(Wire::VIDEO_BUFFER, frame);
    return ShowsCard();
  }));
  EXPECT_TRUE(log.Contains("peer-secret=*** "));
  EXPECT_FALSE(log.Contains("hush"));
}

TEST_F(LiveVideo, TheTestLauncherGivesAPictureAndAFlight) {
  UserDataFile::Update([](UserData& data) { data.UseTestPipelineLauncher = true; });
  Start(Gstreamer::Real);
  std::vector<Wire::VehicleTelemetry> flight;
  const auto watching = hub->OnData.Subscribe([&](const DataEnvelope& envelope) {
    if (envelope.has_vehicle_telemetry()) flight.push_back(envelope.vehicle_telemetry());
  });
  Services::Send(DemoModeControlEvent(DemoModeState::DemoOnStop));
  ASSERT_TRUE(RunInRealTimeUntil([this] { return LiveTexture() != nullptr; }));
  EXPECT_EQ(LiveTexture()->Width(), 1280);

  ASSERT_TRUE(RunUntil([&] { return flight.size() > 785; }));
  const Location origin(flight[0].home_latitude(), flight[0].home_longitude());
  const auto tip = Location(flight[785].latitude(), flight[785].longitude()).ToLocationCartesian(origin.ToMercator());
  EXPECT_NEAR(tip.Easting, -7.07, 0.02);
  EXPECT_NEAR(tip.Northing, -7.07, 0.02);
  EXPECT_NEAR(flight[785].altitude_agl(), 4, 0.01);
  EXPECT_LT(flight[10].velocity_x(), 0);
  EXPECT_FALSE(flight[1].has_home_latitude());
}

// A tool at the remote launcher's port.
class RemoteClient {
 public:
  RemoteClient() {
    const sockaddr_in address{AF_INET, htons(RemoteLauncher::kPort), {htonl(INADDR_LOOPBACK)}};
    EXPECT_EQ(connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  ~RemoteClient() { close(descriptor); }

  void Send(std::string_view command) const { send(descriptor, command.data(), command.size(), 0); }
  const std::string& Received() {
    std::array<char, 4096> buffer{};
    for (ssize_t count = 0; (count = recv(descriptor, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0;)
      received.append(buffer.data(), count);
    return received;
  }

 private:
  int descriptor = socket(AF_INET, SOCK_STREAM, 0);
  std::string received;
};

TEST_F(LiveVideo, ARemoteClientTakesThePipelineAndGivesItBack) {
  UserDataFile::Update([](UserData& data) { data.EnableRemotePipelineLauncher = true; });
  Start(Gstreamer::Real);
  discovery->OnPeerFound.Send({"127.0.0.1", "mavic2"});
  SetDroneConnected(true);
  RunFrames(5);
  int steps = 0;
  const auto watching =
      hub->OnData.Subscribe([&](const DataEnvelope& envelope) { steps += envelope.has_vehicle() ? 1 : 0; });
  const auto stepsAfter = [&](const RemoteClient& client, std::string_view command, std::string_view line) {
    log.Clear();
    client.Send(command);
    EXPECT_TRUE(WaitForLog(line));
    RunFrames(2);
    steps = 0;
    RunFrames(10);
    return steps;
  };

  {
    RemoteClient first;
    EXPECT_EQ(stepsAfter(first, "T", "Activating Corvendale.UI.Video.Launchers.RemoteLauncher"), 10);
    EXPECT_EQ(stepsAfter(first, "T", "Taking control"), 10);
    first.Send("L rtspsrc name=sdpdump location=rtsp://me:hunter2@127.0.0.1:1/x ! fakesink");
    ASSERT_TRUE(RunInRealTimeUntil([&] { return first.Received().find("sdpdump: Could not") != std::string::npos; }));
    EXPECT_THAT(first.Received(), testing::Not(testing::HasSubstr("hunter2")));
  }
  RemoteClient second;
  second.Send(fmt::format("L {} ! videoconvert ! video/x-raw,format=BGRA ! appsink name=sink", TestCardSource()));
  EXPECT_TRUE(WaitForCard());
  EXPECT_EQ(stepsAfter(second, "R", "launched by Corvendale.UI.Video.Launchers.Mavic2Launcher"), 0);
  EXPECT_EQ(stepsAfter(second, "T", "Taking control"), 10);
}

TEST_F(LiveVideo, PlaysAClipOnceOrInALoop) {
  Start(Gstreamer::Real);
  const TemporaryFolder folder;
  const auto clip = folder / "a clip ! 100%.mp4";
  WriteTestClip(clip, 15);
  PlayerVideoSource& player = video->clipSource;
  std::vector<double> frames;
  std::vector<double> ends;
  const auto onFrame = player.OnFrameReady.Subscribe([&](double seconds) { frames.push_back(seconds); });
  const auto onEnd = player.OnLoopPointReached.Subscribe([&](double seconds) { ends.push_back(seconds); });

  player.PlayVideoClip(clip, false);
  ASSERT_TRUE(RunInRealTimeUntil([&] { return !player.IsPlaying(); }));
  EXPECT_THAT(ends, testing::ElementsAre(testing::DoubleNear(14.0 / 30, 0.01)));
  EXPECT_TRUE(!frames.empty() && std::ranges::is_sorted(frames));
  EXPECT_FALSE(player.CurrentVideoTexture());

  player.PlayVideoClip(clip, true);
  ASSERT_TRUE(RunInRealTimeUntil([&] { return ends.size() >= 4; }));
  EXPECT_TRUE(ShowsTestCard(PictureOf(*player.CurrentVideoTexture(), player.VideoTextureIsUpsideDown())));

  player.PlayVideoClip(folder / "missing.mp4", true);
  EXPECT_FALSE(player.CurrentVideoTexture());
  ASSERT_TRUE(RunInRealTimeUntil([&] { return !player.IsPlaying(); }));
  EXPECT_TRUE(log.Contains("Could not play the video"));
}

// GStreamer's notes and information, such as a parser's bitrate about once a second, stay out of the pilot's log.
TEST(GstreamerLog, ErrorsAndWarningsKeepTheirLevelsAndTheRestIsDebug) {
  InitializeGstreamer();
  GstDebugCategory* category = _gst_debug_category_new("orvane-test", 0, "lines of a test");
  // As a running pipeline asks for them.
  gst_debug_category_set_threshold(category, GST_LEVEL_DEBUG);
  std::vector<std::pair<LogLevel, std::string>> lines;
  const auto logEach = [&] {
    const DebugLogTap tap([&](LogLevel level, std::string_view text) { lines.emplace_back(level, text); });
    for (const auto& [level, text] : {std::pair(GST_LEVEL_ERROR, "broken"), std::pair(GST_LEVEL_WARNING, "odd"),
                                      std::pair(GST_LEVEL_FIXME, "unfinished"), std::pair(GST_LEVEL_INFO, "bitrate"),
                                      std::pair(GST_LEVEL_DEBUG, "detail")}) {
      gst_debug_log(category, level, __FILE__, "test", __LINE__, nullptr, "%s", text);
    }
    return lines;
  };
  using Line = std::pair<LogLevel, std::string>;
  EXPECT_THAT(logEach(), testing::ElementsAre(Line(LogLevel::Error, "broken"), Line(LogLevel::Warning, "odd"),
                                              Line(LogLevel::Debug, "unfinished"), Line(LogLevel::Debug, "bitrate")));
}

// A thread that ends during shutdown races it, and the leak check at exit may fall over it.
TEST(GstreamerThreads, StayParkedAfterTheirPipelineStops) {
  InitializeGstreamer();
  const auto threadCount = [] { return std::ranges::distance(std::filesystem::directory_iterator("/proc/self/task")); };
  const Owned<GstElement> pipeline(
      gst_parse_launch("videotestsrc ! queue ! fakesink audiotestsrc ! queue ! fakesink", nullptr));
  ASSERT_TRUE(pipeline);
  gst_object_ref_sink(pipeline.get());
  const bool played =
      gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE &&
      gst_element_get_state(pipeline.get(), nullptr, nullptr, GST_CLOCK_TIME_NONE) == GST_STATE_CHANGE_SUCCESS;
  const auto whilePlaying = threadCount();
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  ASSERT_TRUE(played);
  std::this_thread::sleep_for(1s);  // twice what a streaming thread waits for another task
  EXPECT_EQ(threadCount(), whilePlaying);
}

}  // namespace
}  // namespace Corvendale::Video
