// The feed, the coordinator and the scene, with a stand-in for GStreamer.

#include <array>

#include "core/records/telemetry_values.h"
#include "engine/widgets/widgets.h"
#include "proto/webrtc.pb.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "services/events/drone_events.h"
#include "services/events/marker_events.h"
#include "services/events/video_events.h"
#include "services/events/view_events.h"
#include "tests/support/udp_peer.h"
#include "tests/video/video_fixture.h"
#include "video/feed/launchers.h"
#include "video/pipeline/status_reporter.h"
#include "video/projection/video_markers.h"

namespace Corvendale::Video {
namespace {

using namespace Engine;
using testing::ElementsAre;
using testing::HasSubstr;
using Testing::IsNear;

class Feed : public VideoFixture {
 protected:
  Feed() { Start(Gstreamer::Fake); }

  void Settle() { RunFrames(8); }
  void Connect(const char* type, const char* host = "10.0.0.7") {
    discovery->OnPeerFound.Send({host, type});
    SetDroneConnected(true);
    Settle();
  }
  // Raises the error under the name of a pipeline element. The default is the name that the Mavic3
  // description gives its rtspsrc, so a test can choose whether the source or, say, the decoder
  // fails.
  void FailRtsp(const char* source = "statcollector") {
    gstreamer->call.busError(source, "Could not open");
    Settle();
  }
  // The buffer holds four bytes for a pixel, so a 4 by 2 frame is 32 bytes. The result tells
  // whether the frame was taken.
  bool SendFrame(int width, int height, std::uint8_t shade = 0) {
    return gstreamer->call.newFrameSize(width, height,
                                        std::vector<std::uint8_t>(sizeof(Pixel) * width * height, shade));
  }
  void PlayFor(Duration duration) {
    for (const Instant end = Clock::Now() + duration; Clock::Now() < end; RunFor(100ms)) SendFrame(4, 2);
  }
  GstreamerPipelineCoordinator& Pipelines() { return Services::Get<GstreamerPipelineCoordinator>(); }
};

TEST_F(Feed, Mavic3RetriesOnceASecondThenFallsBackToRtpAndReturns) {
  Connect("mavic3");
  // Opening progress alone does not count as a connection; the Connected event comes after the
  // first frame.
  gstreamer->call.busProgress("statcollector", "open", "", 1);
  RunFor(250ms);
  EXPECT_EQ(events.Count<VideoConnectionStateEvent>(), 0U) << "the server has not answered yet";
  SendFrame(4, 2);
  RunFor(250ms);
  EXPECT_EQ(events.Last<VideoConnectionStateEvent>().State, VideoConnectionStateEvent::ConnectionStates::Connected);
  FailRtsp("avdec_h264");
  EXPECT_TRUE(gstreamer->running);

  // Three failures each lead to another launch of the same address, which makes four launches with
  // the first. The relaunch is delayed, so right after a failure the count still equals the number
  // of attempts.
  for (std::size_t attempts = 1; attempts <= 3; ++attempts) {
    FailRtsp();
    EXPECT_FALSE(gstreamer->running);
    EXPECT_EQ(gstreamer->launched.size(), attempts);
    const Instant failedAt = Clock::Now();
    EXPECT_TRUE(RunUntil([&] { return gstreamer->launched.size() > attempts; }, 2s));
    // The first failure comes more than half a second after its launch, so little of the one
    // second between attempts may be left. Later failures follow their launch within a few frames,
    // which leaves over 800 ms.
    if (attempts > 1) {
      EXPECT_GT(Clock::Now() - failedAt, 800ms) << "right after the previous attempt";
    }
    EXPECT_THAT(gstreamer->launched.back(), HasSubstr("skyrover742@10.0.0.7:8554"));
  }
  FailRtsp();
  EXPECT_THAT(gstreamer->launched.back(), HasSubstr("udpsrc port=51101"));
  // Connected and one loss make 2; further failures while the video is already lost send nothing.
  EXPECT_EQ(events.Count<VideoConnectionStateEvent>(), 2U) << "one loss, told once";

  SetDroneConnected(false);
  Settle();
  EXPECT_FALSE(gstreamer->running);
  SetDroneConnected(true);
  Settle();
  EXPECT_THAT(gstreamer->launched.back(), HasSubstr("rtspsrc"));

  // The fallback shows nothing: the camera is tried again, and again after every failure, until it plays.
  FailRtsp();
  // After the drone's return a single failure was enough to fall back, without the three retries
  // above. Each round then gives the fallback 3 s to be replaced by the camera.
  for (int outage = 0; outage < 3; ++outage) {
    EXPECT_THAT(gstreamer->launched.back(), HasSubstr("udpsrc port=51101"));
    RunFor(3s);
    EXPECT_THAT(gstreamer->launched.back(), HasSubstr("rtspsrc"));
    FailRtsp();
  }
  RunFor(3s);
  PlayFor(10s);
  EXPECT_THAT(gstreamer->launched.back(), HasSubstr("rtspsrc"));
  EXPECT_EQ(events.Last<VideoConnectionStateEvent>().State, VideoConnectionStateEvent::ConnectionStates::Connected);
  EXPECT_FALSE(log.Contains("skyrover742"));
}

TEST_F(Feed, ParrotLaunchesEveryTenSecondsUntilItsStreamIsDescribed) {
  discovery->OnPeerFound.Send({"10.0.0.7", "parrot"});
  Settle();
  FailRtsp("sdpdump");
  EXPECT_EQ(events.Count<TransmitterConnectionStateEvent>(), 0U);
  // Launches at about 0, 10 and 20 s make 3. The failure above does not hurry the next one.
  RunFor(21s);
  EXPECT_EQ(gstreamer->launched.size(), 3U);

  // Neither an empty header extension nor the opening progress ends the launches, so ten more
  // seconds bring the fourth.
  EXPECT_TRUE(gstreamer->call.rtpHeaderExtensionDump(0, 0, nullptr));
  gstreamer->call.busProgress("sdpdump", "open", "", 1);  // before the server has answered
  RunFor(10s);
  EXPECT_EQ(gstreamer->launched.size(), 4U);
  gstreamer->call.sdpDump("v=0");
  RunFor(1s);
  EXPECT_EQ(events.Last<TransmitterConnectionStateEvent>().State, ConnectionStates::Connected);
  // Its own event takes the feed back to the peer, which launches it once more.
  EXPECT_EQ(gstreamer->launched.size(), 5U);
  // This launch is described too, so 21 s pass without the two launches that the ten second beat
  // would bring.
  gstreamer->call.sdpDump("v=0");
  RunFor(21s);
  EXPECT_EQ(gstreamer->launched.size(), 5U);
  FailRtsp("sdpdump");
  EXPECT_EQ(events.Last<TransmitterConnectionStateEvent>().State, ConnectionStates::Disconnected);
}

TEST_F(Feed, AVendorWaitsForItsAddressAndStartsAgainWhenItsDroneReturns) {
  auto& source = Services::Get<Links::TelemetrySourceHerelink>();
  source.peerConnectionCallback.Send(true);
  source.peerConnectionCallback.Send(true);
  SetDroneConnected(true);
  Settle();
  EXPECT_TRUE(gstreamer->launched.empty());
  source.rtspHostnameFound.Send("10.0.0.9");
  // One launch for the address and one for each return make 3. Settle runs after both changes, so
  // a drone that leaves and returns without a frame in between still restarts the video.
  for (int i = 0; i < 2; ++i) {
    SetDroneConnected(false);
    SetDroneConnected(true);
    Settle();
  }
  EXPECT_THAT(gstreamer->launched,
              testing::AllOf(testing::SizeIs(3), testing::Each(HasSubstr("10.0.0.9:8554/fpv_stream"))));
}

// Its video waits for the drone, and stays while the controller falls silent and speaks again.
TEST_F(Feed, AVendorsSilentControllerIsShownLostAndBackWhileItsVideoPlaysOn) {
  auto& source = Services::Get<Links::TelemetrySourceHerelink>();
  source.peerConnectionCallback.Send(true);
  source.rtspHostnameFound.Send("10.0.0.9");
  SetDroneConnected(true);
  Settle();
  ASSERT_EQ(gstreamer->launched.size(), 1);

  for (const bool connected : {false, true}) {
    source.peerConnectionCallback.Send(connected);
    Settle();
    EXPECT_EQ(events.Last<TransmitterConnectionStateEvent>().State,
              connected ? ConnectionStates::Connected : ConnectionStates::Disconnected);
  }
  EXPECT_TRUE(gstreamer->running);
  EXPECT_EQ(gstreamer->launched.size(), 1);
  EXPECT_EQ(events.Last<VideoConnectionStateEvent>().State, VideoConnectionStateEvent::ConnectionStates::Connected);
}

// Another drone, one of the relay's for instance, is heard before the drone with the camera is known. Its connection
// has come already, and no other follows while either of them speaks.
struct ChosenLate {
  const char* name;
  void (*choose)(Links::PeerDiscoveryDelegate& discovery);
  const char* address;

  friend void PrintTo(const ChosenLate& row, std::ostream* out) { *out << row.name; }
};

class FeedChosenLate : public Feed, public testing::WithParamInterface<ChosenLate> {};

// The connection is sent once, before the choice, so a launcher that waited for the next
// connection event would launch nothing. ElementsAre also rules out a second launch.
TEST_P(FeedChosenLate, StartsTheVideoOfTheDroneFoundAfterAnother) {
  SetDroneConnected(true);
  Settle();
  GetParam().choose(*discovery);
  Settle();
  EXPECT_THAT(gstreamer->launched, ElementsAre(HasSubstr(GetParam().address)));
}

void FindDeltaQuad(Links::PeerDiscoveryDelegate& /*discovery*/) {
  auto& source = Services::Get<Links::TelemetrySourceDeltaQuad>();
  source.peerConnectionCallback.Send(true);
  source.rtspHostnameFound.Send("10.0.0.9");  // its drone is found
}

void FindMavic3(Links::PeerDiscoveryDelegate& discovery) { discovery.OnPeerFound.Send({"10.0.0.7", "mavic3"}); }

const std::array kChosenLate{ChosenLate{"DeltaQuad", FindDeltaQuad, "rtsp://10.0.0.9:8553/stream1"},
                             ChosenLate{"Mavic3", FindMavic3, "@10.0.0.7:8554/streaming/live/1"}};

INSTANTIATE_TEST_SUITE_P(Feed, FeedChosenLate, testing::ValuesIn(kChosenLate),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Feed, TheDemoShutsOutRealDrones) {
  Services::Send(DemoModeControlEvent(DemoModeState::DemoOnStop));
  Connect("mavic2");
  EXPECT_TRUE(gstreamer->launched.empty());
}

TEST_F(Feed, HostileAddressesLaunchNothing) {
  // In a pipeline description an exclamation mark links the next element, so this text would add a
  // sink that writes a file. Parrot's address comes from the stored user data.
  UserDataFile::Update(
      [](UserData& data) { data.ParrotRtspConnectionString = "rtsp://a/b ! filesink location=/tmp/x"; });
  const auto parrot = MakeLauncher<ParrotLauncher>();
  // Made inactive again below, because one launcher at a time can hold the pipeline and the Mavic3
  // comes next.
  parrot->MakeActive();
  parrot->LaunchPipeline(std::nullopt);
  parrot->MakeInactive();
  Connect("mavic3", "a\" ! filesink location=/tmp/x");
  EXPECT_TRUE(gstreamer->launched.empty());
  EXPECT_EQ(log.Count("Not launching the video"), 2);
}

TEST_F(Feed, OnlyTheActiveLauncherHasThePipeline) {
  const auto first = MakeLauncher<Mavic2Launcher>();
  auto second = MakeLauncher<ParrotAiLauncher>();
  EXPECT_TRUE(first->MakeActive());
  first->LaunchPipeline(std::nullopt);
  // A launcher that is not the active one can neither activate nor deactivate, nor stop the
  // other's pipeline, nor launch through the coordinator.
  EXPECT_FALSE(second->MakeActive());
  EXPECT_FALSE(second->MakeInactive());
  second->StopPipeline();
  Pipelines().Launch({"fakesrc"}, *second);
  EXPECT_TRUE(gstreamer->running && gstreamer->launched.size() == 1);
  EXPECT_TRUE(log.Contains("Cannot activate ParrotAiLauncher, Corvendale.UI.Video.Launchers.Mavic2Launcher is active"));

  EXPECT_TRUE(first->MakeInactive() && second->MakeActive());
  // Once the active launcher is destroyed, the late bus error has no launcher to go to, and the
  // coordinator logs it itself.
  second.reset();
  EXPECT_FALSE(gstreamer->running);
  gstreamer->call.busError("source", "late");
  EXPECT_TRUE(log.Contains("[E] [GstreamerPipelineCoordinator] source late"));
}

TEST_F(Feed, AsksAFoundPeerForItsVideo) {
  // The peer listens before the address is announced, since a datagram to a port without a
  // listener is lost. A real socket needs real time, hence the wait below instead of RunFor.
  const Testing::UdpPeer relay(50005);
  discovery->OnPeerFound.Send({"127.0.0.1", "unknown"});
  ASSERT_TRUE(RunInRealTimeUntil([&] { return !relay.Received().empty(); }));
  Wire::Signal signal;
  ASSERT_TRUE(signal.ParseFromString(relay.Received().front()));
  EXPECT_EQ(signal.start().preferred_codec(), Wire::Start::H264);
}

TEST_F(Feed, KeepsTheNewestTenFramesAndFreesThoseOfAnOldSize) {
  EXPECT_FALSE(gstreamer->call.newFrameSize(4, 2, std::vector<std::uint8_t>(33)));
  // No scene frame runs in between, so twelve frames meet a queue of ten: shades 1 and 2 are
  // dropped, and 3 is the first shown.
  for (std::uint8_t shade = 1; shade <= 12; ++shade) EXPECT_TRUE(SendFrame(4, 2, shade));
  EXPECT_EQ(Pipelines().frameStream.TakeDropCount(), 2);
  RunFrames();
  EXPECT_EQ(LiveTexture()->At(0, 0).g, 3);
  // Shades 4 to 12 still wait, so the smaller frame is the tenth in line. Nine scene frames show
  // up to 12, and the next one changes the size.
  SendFrame(2, 2, 50);
  RunFrames(9);
  EXPECT_EQ(LiveTexture()->At(3, 1).g, 12);
  RunFrames();
  EXPECT_EQ(LiveTexture()->Width(), 2);
  // 2 x 2 pixels of 4 bytes: the buffers of the larger frames no longer count.
  EXPECT_EQ(ProcessMemoryStats(Pipelines().GetMemoryStats()).totalBytesAllocated, 16U);
}

TEST_F(Feed, ReportsTheStatusAndWarnsOnlyOfRises) {
  services->Add(std::make_shared<VideoStatusReporter>());
  Connect("mavic2");
  PlayFor(1s);
  gstreamer->call.stateChanged("pipeline", GstState::Paused, GstState::Playing, GstState::VoidPending);
  gstreamer->call.capsDump("video/x-h264, level=(string)4, width=(int)640, height=(int)480, framerate=(fraction)0/1;");
  // Sets the totals that the pipeline reports, plays ten seconds and returns the warnings of that
  // stretch. The log is cleared first, so an earlier call's warnings are not counted again.
  const auto warningsAfter = [&](FrameCounts counts, int bytes, int lost) {
    gstreamer->counts = counts;
    gstreamer->rtpStats =
        fmt::format("stats, bytes-received=(guint64){}, bitrate=(guint64)4096, packets-lost=(int){}, jitter=(uint)45;",
                    bytes, lost);
    log.Clear();
    PlayFor(10s);
    std::vector<std::string> warnings;
    for (const std::string& line : log.Lines()) {
      if (line.starts_with("[W] [VideoStatusReporter]")) warnings.push_back(line.substr(line.rfind("] ") + 2));
    }
    return warnings;
  };

  EXPECT_THAT(warningsAfter({}, 0, -1), ElementsAre("No new data received from network"));
  // Totals are compared with those of the previous call: lost packets go from -1 to 2, hence 3.
  EXPECT_THAT(warningsAfter({.pFrames = 9, .droppedFrames = 5}, 100, 2),
              ElementsAre("No keyframe received", "Pipeline dropped 5 frame(s)", "Network lost 3 packet(s)"));
  // Nine P-frames again means no new ones, and this warning takes the place of the missing
  // keyframe. Dropped frames fall from 5 to 0 and lost packets from 2 to 0, which gives no
  // warning.
  EXPECT_THAT(warningsAfter({.pFrames = 9}, 200, 0), ElementsAre("No new frames received"));
  // One byte short of 2 MB is reported as 1 MB below, because the amount is rounded down.
  EXPECT_THAT(warningsAfter({.keyframes = 1, .pFrames = 9}, (2 << 20) - 1, 0), ElementsAre());
  EXPECT_THAT(
      log.Text(),
      HasSubstr(
          "Video pipeline state: PLAYING\nformat: h264 profile:  level: 4 width: 640 height: 480 framerate: variable\n"
          "Received 1 keyframes and 9 P-frames in total\nReceived 1 MB of network data in total at 4 kbps bitrate with "
          "45 ms jitter\n"));
}

TEST_F(Feed, TheDroneDisplayFollowsRoutingAndSizeButtons) {
  Object& slot = user.AddSlot();
  AddVideoSizeButtons(Widgets::Row(Widgets::Panel(slot, "Size")));
  const Image& image = AddDroneVideo(AddObject());
  const auto saysNoVideo = [&] { return image.Owner().Find("No video")->IsActiveSelf(); };
  RunFrames();
  EXPECT_TRUE(saysNoVideo());
  SendFrame(4, 3);
  RunFrames();
  EXPECT_TRUE(!saysNoVideo() && image.material.texture == LiveTexture() && image.uvMin.y == 1);
  EXPECT_FLOAT_EQ(image.size.x, 4.0F / 3);
  Services::Send(DemoModeControlEvent(DemoModeState::DemoOnPlay));
  EXPECT_TRUE(saysNoVideo() && image.uvMin.y == 0);
  Services::Send(DemoModeControlEvent(DemoModeState::RealDroneConnected));
  EXPECT_EQ(image.material.texture, LiveTexture());

  user.Click("Smaller video");
  user.Click("Smaller video");
  // Two steps of 0.8 give 0.64. No smaller size follows, so the button goes dead, and the choice
  // is stored as -2.
  EXPECT_FLOAT_EQ(image.Owner().LocalScale().x, 0.64F);
  EXPECT_FALSE(user.CanClick("Smaller video"));
  EXPECT_EQ(UserDataFile::Load().VideoDisplaySizeSettings->at(1), -2);
}

// A picture that has waited two seconds for the next frame, or outlived the drone's link, is shown grey and as no video
// until a frame comes.
TEST_F(Feed, AnOldPictureIsGreyAndSaysNoVideoUntilTheNextFrame) {
  const Image& image = AddDroneVideo(AddObject());
  const auto saysNoVideo = [&] { return image.Owner().Find("No video")->IsActiveSelf(); };
  // Black passes as grey too, since its channels agree. That is why green frames are sent here and
  // not the zero shade of SendFrame.
  const auto isGrey = [&] {
    return std::ranges::all_of(LiveTexture()->Pixels(),
                               [](Pixel pixel) { return pixel.r == pixel.g && pixel.g == pixel.b; });
  };
  const auto sendGreenFrame = [&] {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 4 * 3; ++i) bytes.insert(bytes.end(), {0, 255, 0, 255});
    EXPECT_TRUE(gstreamer->call.newFrameSize(4, 3, bytes));
    RunFrames();
  };
  // Before the first frame there is no picture to grow old, so these three seconds add nothing to
  // the log count of 1 checked below.
  RunFor(3s);
  EXPECT_TRUE(saysNoVideo());

  sendGreenFrame();
  RunFor(1900ms);
  EXPECT_FALSE(saysNoVideo() || isGrey());
  RunFor(200ms);
  EXPECT_TRUE(saysNoVideo() && isGrey());
  EXPECT_EQ(log.Count("No frame for 2 s, the picture is no longer live"), 1);
  EXPECT_EQ(image.material.texture, LiveTexture());

  sendGreenFrame();
  EXPECT_FALSE(saysNoVideo() || isGrey());
  // A lost link greys the picture without the wait of two seconds. The next frame clears it,
  // although the drone has not connected again.
  SetDroneConnected(false);
  RunFrames();
  EXPECT_TRUE(saysNoVideo() && isGrey());
  sendGreenFrame();
  EXPECT_FALSE(saysNoVideo() || isGrey());
}

// The drone hovers 100 m above the origin and looks straight down, with north at the top of its picture.
class Projection : public Feed {
 protected:
  // The gimbal's -88 and the adjustment of -2 add up to -90, straight down. The numbers expected
  // below fit a vertical view of 90 degrees at 16:9, which from 100 m up covers 200 m north to
  // south and about 355.6 m east to west.
  Projection() {
    Calibrate({0, 0, 5}, 0);
    Services::Send(DroneSmoothedPositionEvent({}, {0, 100, 0}));
    Services::Send(GimbalAdjustmentEvent(GimbalAdjustmentType::Pitch, -2));
    Services::Send(GimbalAdjustmentEvent(GimbalAdjustmentType::FOV, 80));
    telemetry.Send<DroneAttitude>(Attitude(0, 0, 0));
    telemetry.Send<GimbalAttitude>(Attitude(0, -88, 0));
    RunFor(3s);
  }

  void SetMode(ViewMode mode) {
    Services::Send(ViewModeChangeEvent(mode));
    RunFrames();
  }
};

TEST_F(Projection, FollowsTheGimbalAndTellsTheShaders) {
  EXPECT_THAT(video->projector.Owner().Forward(), IsNear(kDown));
  // The middle of the quad's top edge. The quad hangs 1000 m below the drone, 100 - 1000 = -900,
  // and at 90 degrees half its height equals that distance.
  EXPECT_THAT(video->frustumQuad.TransformPoint({0, 0.5F, 0}), IsNear({0, -900, 1000}, 1));
  video->projector.afterRender.Send();
  // A point 50 m north lies 100 m deep, and y / w = 50 / 100 puts it halfway from the centre to
  // the top edge.
  const Vec4 clip = GlobalShaderValues().Get<Mat4>("_ProjectorVP") * Vec4(0, 0, 50, 1);
  EXPECT_THAT(Vec3(clip.x, clip.y, clip.w), IsNear({0, 50, 100}, 0.1F));
}

TEST_F(Projection, MarkersAppearMoveAndGo) {
  const Guid id = Uuid{1, 2}.ToGuid();
  Services::Send(HeightAdjustedMarkerSetEvent(id, {0, 0, 50}, MarkerSetType::Create));
  // This marker is 100 m above a drone that looks down, so it is behind the camera and must not
  // turn up in the searches by name.
  Services::Send(HeightAdjustedMarkerSetEvent(Uuid{3, 4}.ToGuid(), {0, 200, 0}, MarkerSetType::Create));
  SetMode(ViewMode::EFPV);
  const auto place = [&] {
    // In the quad's own space the picture runs from -0.5 to 0.5, so 50 m north gives 50 / 200 =
    // 0.25, and 400 / 9 m west gives -44.4 / 355.6 = -0.125.
    return video->displayQuad.InverseTransformPoint(scene.Find("Projected marker")->Position());
  };
  EXPECT_THAT(place(), IsNear({0, 0.25F, 0}));
  Services::Send(HeightAdjustedMarkerSetEvent(id, {-400.0F / 9, 0, 0}, MarkerSetType::Move));
  RunFrames();
  EXPECT_THAT(place(), IsNear({-0.125F, 0, 0}));
  Services::Send(HeightAdjustedMarkerSetEvent(id, MarkerSetType::Delete));
  RunFrames();
  EXPECT_EQ(scene.Find("Projected marker"), nullptr);
}

// Many markers are projected a batch at a time, each to its own place; those out of the picture or behind the camera
// are hidden.
TEST_F(Projection, EveryMarkerInViewIsShownWhereItFalls) {
  std::vector<Vec3> expected;
  std::uint64_t next = 10;
  // 21 columns by 5 rows make 105 markers. The outermost fall at 150 / 355.6 = 0.42 and 80 / 200 =
  // 0.4, inside the edge at 0.5.
  for (int east = -150; east <= 150; east += 15) {
    for (int north = -80; north <= 80; north += 40) {
      Services::Send(HeightAdjustedMarkerSetEvent(Uuid{next++, 0}.ToGuid(), {east, 0, north}, MarkerSetType::Create));
      expected.emplace_back(static_cast<float>(east) * 0.125F / (400.0F / 9), static_cast<float>(north) * 0.005F, 0);
    }
  }
  // 300 / 355.6 = 0.84 is beyond the edge, and the next marker is above the drone, so neither may
  // add to the count of those shown.
  Services::Send(HeightAdjustedMarkerSetEvent(Uuid{next++, 0}.ToGuid(), {300, 0, 0}, MarkerSetType::Create));
  Services::Send(HeightAdjustedMarkerSetEvent(Uuid{next++, 0}.ToGuid(), {0, 200, 0}, MarkerSetType::Create));
  SetMode(ViewMode::EFPV);
  ASSERT_GT(expected.size(), 64U);

  std::vector<Vec3> shown;
  for (const Object& element : scene.Find("Projected marker")->Parent()->Children()) {
    if (element.Name() == "Projected marker" && element.IsActiveInHierarchy()) {
      shown.push_back(video->displayQuad.InverseTransformPoint(element.Position()));
    }
  }
  ASSERT_EQ(shown.size(), expected.size());
  // Sorts by column, then by row, so the order of the scene's children does not matter. The
  // tolerance keeps a column together despite rounding; columns are 0.042 apart, far more than
  // 1e-4, so the ordering stays consistent.
  const auto byPlace = [](const Vec3& a, const Vec3& b) {
    return a.x < b.x - 1e-4F || (a.x < b.x + 1e-4F && a.y < b.y);
  };
  std::ranges::sort(shown, byPlace);
  std::ranges::sort(expected, byPlace);
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_THAT(shown[i], IsNear(expected[i], 1e-3F)) << "marker " << i;
}

TEST_F(Projection, ATouchOnTheVideoMarksTheFloor) {
  SendFrame(160, 90);
  Services::Send(FloorLevelEvent(-20));
  SetMode(ViewMode::Sky);
  // The touch falls at (0.5 + 0.003) * 160 = 80.48 and (0.5 - 0.25) * 90 = 22.5, cut to pixel 80,
  // 22. Rows count from the bottom.
  user.PinchAt(scene.FindComponent<VideoTouchHandler>()->Owner().TransformPoint({0.003F, -0.25F, 0}));
  EXPECT_EQ(events.Last<VideoTouchEvent>().PixelCoords, Vec2(80, 22));
  ASSERT_NE(scene.Find("Touch marker"), nullptr);
  // The floor is 120 m below the drone, where the picture covers 426.7 by 240 m. The pixel's
  // centre gives (80.5 / 160 - 0.5) * 426.7 = 1.3 and (22.5 / 90 - 0.5) * 240 = -60.
  EXPECT_THAT(scene.Find("Touch marker")->Position(), IsNear({1.3F, -20, -60}, 0.5F));
  EXPECT_THAT(scene.FindComponent<CameraFrustum>()->intersectionLineRenderer->points.at(2),
              IsNear({213.3F, -20, 120}, 0.5F));
}

TEST_F(Projection, APinchMovesTheScreenOrTheProjectorByViewMode) {
  // A whole gesture: the first event gives the starting pose, the second moves away from it, and
  // the last, with false, lets go. Successive calls therefore add up.
  const auto pinch = [](float yawDeg, float delta) {
    Services::Send(VideoPositioningEvent(kIdentity, 0, true));
    Services::Send(VideoPositioningEvent(Euler(0, yawDeg, 0), delta, true));
    Services::Send(VideoPositioningEvent(kIdentity, 0, false));
  };
  pinch(45, 0.1F);
  EXPECT_THAT(video->displayQuad.Position(), IsNear({0, 1.7F, 3}));
  SetMode(ViewMode::EFPV);
  // Two turns of 45 degrees carry the screen from straight ahead to the right, and 0.1 twice
  // brings it from 3 m to 2 m. The projector keeps its 90 degrees.
  pinch(45, 0.1F);
  pinch(45, 0.1F);
  EXPECT_THAT(video->displayQuad.Position(), IsNear({2, 1.7F, 0}));
  EXPECT_FLOAT_EQ(video->projector.fieldOfViewDeg, 90);
  SetMode(ViewMode::Sky);
  // Here the projector takes the gesture: 0.2 widens its view from 90 to 100 degrees, and the turn
  // swings its up direction from north to the right.
  pinch(90, 0.2F);
  EXPECT_FLOAT_EQ(video->projector.fieldOfViewDeg, 100);
  EXPECT_THAT(video->projector.Owner().Up(), IsNear(kRight));
}

}  // namespace
}  // namespace Corvendale::Video
