/*
 * Launches the drones' video pipelines through the shared GstreamerPipelineCoordinator and reports
 * on ConnectionStatus how the connection fares. A launch builds a description, raises launchCount,
 * hands the pipeline over and then calls OnLaunched, where some launchers start a coroutine that
 * watches for frames. Errors and stream data arrive through callbacks such as BusError and
 * SdpDump, which pass state changes to the main thread through Post or a mailbox. Post drops work
 * that belongs to an earlier launch. A launcher has to be active before its LaunchPipeline does
 * anything useful.
 */
#include "video/feed/launchers.h"

#include <array>

#include "core/settings/deployment.h"
#include "core/settings/user_data.h"
#include "links/mavlink/mavlink_source.h"
#include "links/parrot/parrot_source.h"
#include "links/tak/tak_source.h"
#include "services/services.h"
#include "video/gstreamer/secrets.h"
#include "video/pipeline/pipeline_coordinator.h"

namespace Corvendale::Video {

namespace {

using std::string_view;

constexpr Platform kPlatform = PlatformTools::CurrentPlatform();
constexpr Duration kParrotRelaunchPeriod = 10s;
// A live stream that shows nothing for this long has stopped.
constexpr Duration kStallLimit = 3s;
// From the launch to the first frame, through the RTSP requests and the first key frame.
constexpr Duration kFirstFrameLimit = 5s;
// A camera that is not ready yet, or restarts, is asked again at this pace while it shows nothing.
constexpr Duration kCameraRelaunchPeriod = 2s;
// The error of an RTSP source whose server has refused the account.
constexpr string_view kRefusal = "Unauthorized";

// Gives the different source getters one signature, so that the table below can hold them as
// function pointers. The service is looked up at the call, not when the table is built.
template <class Source>
Links::MavlinkTelemetrySource& MavlinkSource() {
  return Services::Get<Source>();
}

struct VendorVideo {
  string_view launcherName;
  Descriptions::Description (*describe)(Platform platform, string_view address);
  Links::MavlinkTelemetrySource& (*mavlinkSource)();  // null for TAK
  bool asksCamera;                                    // RTSP, which the camera must answer; RTP comes unasked
};

// In the order of Vendor.
constexpr std::array<VendorVideo, 6> kVendorVideos{{
    {"NordicDronesLauncher", Descriptions::PushedRtp, MavlinkSource<Links::TelemetrySourceNordicDrones>, false},
    {"DroneLabLauncher", Descriptions::DroneLab, MavlinkSource<Links::TelemetrySourceDroneLab>, true},
    {"DeltaQuadLauncher", Descriptions::DeltaQuad, MavlinkSource<Links::TelemetrySourceDeltaQuad>, true},
    {"XBladeLauncher", Descriptions::PushedRtp, MavlinkSource<Links::TelemetrySourceXBlade>, false},
    {"HerelinkLauncher", Descriptions::Herelink, MavlinkSource<Links::TelemetrySourceHerelink>, true},
    {"TakLauncher", Descriptions::Tak, nullptr, true},
}};

// The enumerator's value is the row number, so a new vendor needs its row at the same position. A
// value beyond the table makes at() throw std::out_of_range.
const VendorVideo& VideoOf(Vendor vendor) { return kVendorVideos.at(static_cast<std::size_t>(vendor)); }

}  // namespace

// EventInterpreter turns the first event into PeerFound when connected and into
// DemoDroneDeactivated when not, provided the demo state has changed.
void PublishTransmitter(bool connected) {
  Services::Send(DemoModeControlEvent(connected ? DemoModeState::RealDroneConnected : DemoModeState::DemoOnStop));
  Services::Send(
      TransmitterConnectionStateEvent(connected ? ConnectionStates::Connected : ConnectionStates::Disconnected));
}

// Without a dot, rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept:
// "TakLauncher" stays as it is, while "Corvendale.UI.Video.Launchers.Mavic2Launcher" becomes
// "Mavic2Launcher". The view itself is stored, so the name must outlive the launcher, as a literal
// does.
Launcher::Launcher(string_view fullName)
    : log(std::string(fullName.substr(fullName.rfind('.') + 1))),
      pipelineCoordinator(Services::Get<GstreamerPipelineCoordinator>()),
      fullName(fullName) {}

void Launcher::BusError(string_view element, string_view message) {
  log.Error("{} has bus error: {}", element, message);
}

bool Launcher::MakeActive() { return pipelineCoordinator.ActivateVideoLauncher(*this); }

bool Launcher::MakeInactive() {
  watching.Cancel();
  return pipelineCoordinator.DeactivateVideoLauncher(*this);
}

void Launcher::StopPipeline() {
  // The watcher goes first; otherwise it would take the silence after a deliberate stop for a
  // failed stream.
  watching.Cancel();
  pipelineCoordinator.StopPipeline(*this);
}

bool Launcher::IsActive() const { return pipelineCoordinator.IsActive(*this); }

void Launcher::Retire() {
  watching.Cancel();
  if (!IsActive()) return;
  pipelineCoordinator.StopPipeline(*this);
  MakeInactive();
  // Work that the stopped pipeline has posted and that has not run yet is now out of date and will
  // be skipped.
  ++launchCount;
}

// Two ways lead to false: `describe` throws std::invalid_argument, which is logged here, or it
// returns an empty description. Both leave launchCount alone, so a pipeline that is already
// running keeps its posted work.
bool Launcher::Launch(const std::function<Descriptions::Description()>& describe) {
  Descriptions::Description description;
  try {
    description = describe();
  } catch (const std::invalid_argument& refusal) {
    log.Error("Not launching the video: {}", refusal.what());
  }
  if (!description) return false;
  // Raised before the coordinator gets the pipeline, so that callbacks from the new one already
  // carry the new number.
  ++launchCount;
  pipelineCoordinator.Launch(*description, *this);
  OnLaunched();
  return true;
}

void Launcher::Post(std::function<void()> work) {
  // The number is taken on the posting thread and compared when the work runs, hence the atomic.
  // Work posted during launch 4 is skipped once launch 5 has begun.
  inbox.Post([this, launch = launchCount.load(), work = std::move(work)] {
    if (launch == launchCount) work();
  });
}

// Starts from the current count, so frames of earlier pipelines do not pass for the first frame of
// this one.
FrameClock::FrameClock(const GstreamerPipelineCoordinator& coordinator)
    : coordinator(coordinator), seen(coordinator.FramesReceived()), lastFrameAt(Clock::Now()) {}

bool FrameClock::Advance() {
  const std::uint64_t received = coordinator.FramesReceived();
  // Any number of frames since the last call counts as one arrival. The time noted is that of the
  // call, so with regular polling it lags the frame by up to about one poll period.
  if (std::exchange(seen, received) == received) return false;
  lastFrameAt = Clock::Now();
  return true;
}

Mavic2Launcher::Mavic2Launcher()
    : Launcher("Corvendale.UI.Video.Launchers.Mavic2Launcher"),
      jitterbufferLatencyMs(UserDataFile::Load().JitterbufferLatencyMs) {}

void Mavic2Launcher::LaunchPipeline(const std::optional<PeerInfo>& /*peerInfo*/) {
  if (IsActive()) Launch([this] { return Descriptions::Mavic2(kPlatform, jitterbufferLatencyMs); });
}

Task<> Mavic2Launcher::ReportFrames() {
  FrameClock frames(pipelineCoordinator);
  for (bool playing = false;;) {
    co_await Delay(FrameClock::kPollPeriod);
    const bool arrived = frames.Advance();
    // The first frame is reported at once, the end only after kStallLimit of silence. A gap of one
    // second therefore sends nothing, while one of three seconds sends a single false. A stream
    // that has not begun sends nothing either, as playing is already false.
    if (arrived != playing && (arrived || frames.Silence() >= kStallLimit)) ConnectionStatus.Send(playing = arrived);
  }
}

Mavic3Launcher::Mavic3Launcher()
    : Launcher("Corvendale.UI.Video.Launchers.Mavic3Launcher"),
      jitterbufferLatencyMs(UserDataFile::Load().JitterbufferLatencyMs) {}

void Mavic3Launcher::LaunchPipeline(const std::optional<PeerInfo>& peerInfo) {
  if (!IsActive()) return log.Error("Missing peer host");
  if (!peerInfo) log.Error("Missing peer host");
  const bool launched = peerInfo && Launch([&] {
                          const Deployment& account = Deployment::Current();
                          // The log gets a URL built with a mask in place of the account.
                          log.Info("Connecting to {}", Descriptions::Mavic3Url(peerInfo->hostname, "***"));
                          return Descriptions::Mavic3(kPlatform, peerInfo->hostname, account.rtspUser,
                                                      account.rtspPassword, jitterbufferLatencyMs);
                        });
  // An attempt that cannot be made has failed like any other, so the feed moves on to its fallback.
  if (!launched) Post([this] { ConnectionStatus.Send(false); });
}

void Mavic3Launcher::OnLaunched() {
  // Set when the last attempt ended in a bus error and no frame has come since. A failure through
  // silence alone leaves lastFailure as it was.
  retrying = !lastFailure.empty();
  watching.Restart(WatchStream());
}

void Mavic3Launcher::Log(string_view message) {
  // During such a retry the pipeline's messages drop to debug level, so that repeated attempts do
  // not fill the log.
  if (retrying) return log.Debug("{}", message);
  Launcher::Log(message);
}

// Only frames tell that the server has taken the account and sends the stream.
Task<> Mavic3Launcher::WatchStream() {
  FrameClock frames(pipelineCoordinator);
  for (bool playing = false;;) {
    co_await Delay(FrameClock::kPollPeriod);
    if (frames.Advance()) {
      // Success is reported once per launch; later frames merely keep the clock running. Clearing
      // lastFailure lets the next error be logged even if its text is the same as before.
      if (std::exchange(playing, true)) continue;
      lastFailure.clear();
      refused = false;
      ConnectionStatus.Send(true);
    } else if (frames.Silence() >= (playing ? kStallLimit : kFirstFrameLimit)) {
      log.Info("The stream has {}", playing ? "stopped" : "not started");
      // Must be the last step: Fail stops the pipeline, which cancels the scope that this
      // coroutine runs in.
      co_return Fail();
    }
  }
}

void Mavic3Launcher::Fail() {
  // Comes first so that a bus error still queued for this launch cannot report the same failure a
  // second time.
  ForgetPosted();
  ConnectionStatus.Send(false);
  StopPipeline();
}

void Mavic3Launcher::BusError(string_view element, string_view message) {
  // Errors of other elements are logged and do not end the attempt.
  if (!element.starts_with(Descriptions::kStatCollector)) return Launcher::BusError(element, message);
  // The views may not outlast the callback, so the work takes copies. lastFailure and refused are
  // then touched on the main thread alone.
  Post([this, element = std::string(element), message = std::string(message)] {
    // Tried again and again, a camera that is away or refuses the account would fill the log with one line.
    if (std::exchange(lastFailure, message) != message) Launcher::BusError(element, message);
    // Any other error clears the flag again, so it describes the latest reported error and not an
    // older one.
    refused = message == kRefusal;
    Fail();
  });
}

ParrotLauncher::ParrotLauncher()
    : Launcher("Corvendale.UI.Video.Launchers.ParrotLauncher"),
      telemetrySource(Services::Get<Links::TelemetrySourceParrot>()),
      connectionChanges(
          [this](ConnectionStates state) { ParrotConnectionChanged(state == ConnectionStates::Connected); }) {}

// LauncherPtr has called Retire by now, so the pipeline is stopped before the telemetry source is
// cleaned up.
ParrotLauncher::~ParrotLauncher() { telemetrySource.CleanUp(); }

void ParrotLauncher::LaunchPipeline(const std::optional<PeerInfo>& peerInfo) {
  if (IsActive()) checking.Restart(Check(peerInfo));
}

void ParrotLauncher::StopPipeline() {
  MakeActive();
  // Without this, the loop in Check would bring the pipeline up again at its next round.
  StopChecking();
  Launcher::StopPipeline();
}

void ParrotLauncher::UpdateRemoteControlLocation(const Location& location) {
  telemetrySource.UpdateRemoteControlLocation(location);
}

// Takes the peer by value because the coroutine outlives the caller's reference. It launches at
// about 0, 10 and 20 seconds and so on, until StopChecking cancels it or a launch yields no
// description.
Task<> ParrotLauncher::Check(std::optional<PeerInfo> peerInfo) {
  while (LaunchOnce(peerInfo)) co_await Delay(kParrotRelaunchPeriod);
}

// Without a peer, the address comes from the user's settings, which are asked for again at each
// round.
bool ParrotLauncher::LaunchOnce(const std::optional<PeerInfo>& peerInfo) {
  return Launch([&peerInfo] {
    return Descriptions::Parrot(kPlatform, peerInfo ? Descriptions::ParrotUrl(peerInfo->hostname)
                                                    : UserDataFile::Load().ParrotRtspConnectionString);
  });
}

void ParrotLauncher::BusError(string_view element, string_view message) {
  Launcher::BusError(element, message);
  if (!element.starts_with(Descriptions::kSdpDump)) return;
  log.Info("Parrot disconnected");
  telemetrySource.VehicleDisconnected();  // from here, so that it keeps its place among the session descriptions
  // Uses the mailbox and not Post, which would drop the change if a relaunch came first.
  connectionChanges.Post(ConnectionStates::Disconnected);
}

bool ParrotLauncher::RtpHeaderExtensionDump(int id, int words, const void* data) {
  if (data != nullptr) telemetrySource.HandleTelemetry(id, words, data);
  return true;
}

// The RTSP source's progress "open" comes before the server answers: only the description tells that it has taken
// the request, and that the stream is there.
bool ParrotLauncher::SdpDump(string_view message) {
  // The session data is extracted before the connection is announced, so those who react to the
  // change find it in place.
  telemetrySource.ExtractSessionData(message);
  connectionChanges.Post(ConnectionStates::Connected);
  // If the next round has already relaunched, this is dropped and the loop goes on until the new
  // pipeline has its own description.
  Post([this] { StopChecking(); });
  return true;
}

void ParrotLauncher::ParrotConnectionChanged(bool connected) {
  // ConnectionStatus hears of every attempt, but the log and the transmitter events skip a false
  // that follows a false. For false, false, true, false, the status is sent four times and the
  // transmitter published twice.
  const bool wasConnected = std::exchange(connectionWasMade, connected);
  ConnectionStatus.Send(connected);
  if (!connected && !wasConnected) return;
  log.Info("Parrot drone {}", connected ? "connected" : "disconnected");
  PublishTransmitter(connected);
}

void ParrotAiLauncher::LaunchPipeline(const std::optional<PeerInfo>& peerInfo) {
  if (!peerInfo || !IsActive()) return log.Error("Missing peer host");
  log.Info("Connecting to Parrot Ai at {}", peerInfo->hostname);
  Launch([&] {
    const auto description = Descriptions::ParrotAi(kPlatform, *peerInfo);
    if (description) {
      log.Info("Launching Parrot Ai video on {}", EnumName(kPlatform));
      log.Debug("Parrot Ai gstreamer pipeline: {}", MaskSecrets(description->pipeline));
    } else {
      log.Error("Pipeline for Parrot Ai is only implemented for Quest");
    }
    // An empty description goes back as well; Launch then returns false and starts nothing.
    return description;
  });
}

void ParrotAiLauncher::BusProgress(string_view element, string_view code, string_view text, int type) {
  log.Debug("Bus progress e:{}, c:{}, t:{}, ty: {}", element, code, text, type);
}

void ParrotAiLauncher::BusError(string_view element, string_view message) {
  log.Error("GStreamer error: {}: {}", element, message);
}

VendorLauncher::VendorLauncher(Vendor vendor) : Launcher(VideoOf(vendor).launcherName), vendor(vendor) {
  // A null getter marks TAK, the one vendor whose source also takes the KLV metadata from the
  // video. For the others klvReceiver stays null and KlvDump ignores the message.
  if (const auto mavlinkSource = VideoOf(vendor).mavlinkSource) {
    Start(mavlinkSource(), mavlinkSource().rtspHostnameFound);
  } else {
    klvReceiver = &Services::Get<Links::TelemetrySourceTak>();
    Start(*klvReceiver, klvReceiver->rtspUriFound);
  }
}

template <class Source>
void VendorLauncher::Start(Source& source, Signal<const std::string&>& addressFound) {
  subscriptions +=
      source.peerConnectionCallback.Subscribe([this](bool connected) { ConnectionStatus.Send(connected); });
  subscriptions += addressFound.Subscribe([this](const std::string& found) {
    address = found;
    LaunchPipeline(std::nullopt);  // if the launch came first, it had nowhere to go
  });
  // Comes after both subscriptions, so that nothing the source announces while starting is missed.
  source.Start();
}

void VendorLauncher::LaunchPipeline(const std::optional<PeerInfo>& /*peerInfo*/) {
  if (IsActive()) Launch([this] { return VideoOf(vendor).describe(kPlatform, address); });
}

void VendorLauncher::OnLaunched() {
  // Pushed RTP needs no request, so there is nothing to ask again and no watcher is started.
  if (!VideoOf(vendor).asksCamera) return;
  failed = false;
  watching.Restart(KeepPlaying());
}

// Until the next launch or stop: asks the camera again while it shows nothing.
Task<> VendorLauncher::KeepPlaying() {
  // An error leads to a relaunch no sooner than two seconds after the launch: one at 0.3 seconds
  // waits until about 2, one at 10 seconds is acted on at the next poll that finds no new frame.
  // Without an error, it takes five seconds of silence before the first frame, or three after it.
  const Instant launchedAt = Clock::Now();
  FrameClock frames(pipelineCoordinator);
  for (bool playing = false;;) {
    co_await Delay(FrameClock::kPollPeriod);
    if (frames.Advance()) {
      playing = true;
      relaunching = false;
    } else if (Clock::Now() - launchedAt >= kCameraRelaunchPeriod &&
               (failed || frames.Silence() >= (playing ? kStallLimit : kFirstFrameLimit))) {
      break;
    }
  }
  // The flag outlives this coroutine and is cleared by the next frame, so a long outage is logged
  // once and not at every attempt.
  if (!std::exchange(relaunching, true)) log.Info("No video from the camera: asking it again until it answers");
  // Stays last, because a successful launch restarts `watching` and with it replaces this
  // coroutine.
  LaunchPipeline(std::nullopt);
}

void VendorLauncher::BusError(string_view element, string_view message) {
  log.Error("{} {}", element, message);
  // An error ends the pipeline.
  Post([this] { failed = true; });
}

bool VendorLauncher::KlvDump(const Misb0601Value& message) {
  if (klvReceiver != nullptr) klvReceiver->HandleKlv(message);
  return true;
}

}  // namespace Corvendale::Video
