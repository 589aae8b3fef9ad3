#include "video/feed/feed_controller.h"

#include "core/logging/engine_log.h"
#include "core/settings/user_data.h"
#include "engine/scene/scene.h"
#include "services/events/video_events.h"
#include "services/services.h"
#include "video/pipeline/pipeline_coordinator.h"

namespace Corvendale::Video {

namespace {

const Logger kLog("GstreamerVideoFeedCoordinator");

constexpr Duration kRtspAttemptPeriod = 1s;
// Asked again and again, a camera that refuses the account would log its refusal as often.
constexpr Duration kRefusedRtspAttemptPeriod = 10s;
// How long the fallback may show nothing before the camera is tried again.
constexpr Duration kFallbackPatience = 2s;

void PublishController(bool connected) {
  Services::Send(
      TransmitterConnectionStateEvent(connected ? ConnectionStates::Connected : ConnectionStates::Disconnected));
}

void PublishVideo(bool connected) {
  using States = VideoConnectionStateEvent::ConnectionStates;
  Services::Send(VideoConnectionStateEvent(connected ? States::Connected : States::Disconnected));
}

}  // namespace

FeedController::FeedController(InputActions& inputActions, Engine::Ref<Engine::Object> worldRoot)
    : inputActions(inputActions), worldRoot(std::move(worldRoot)) {
  using enum InputAction;
  const UserData settings = UserDataFile::Load();
  parrotEnabled = settings.EnableParrot;

  mavic2Launcher = MakeLauncher<Mavic2Launcher>();
  reports += mavic2Launcher->ConnectionStatus.Subscribe([this](bool connected) { ShowVideo(connected); });
  mavic3Launcher = MakeReporting<Mavic3Launcher>(Mavic3VideoConnected, Mavic3VideoDisconnected);
  kLog.Info("Parrot support enabled");
  parrotLauncher = MakeReporting<ParrotLauncher>(ParrotConnected, ParrotDisconnected);
  parrotAiLauncher = MakeReporting<ParrotAiLauncher>(ParrotAiConnected, ParrotAiDisconnected);
  for (const Vendor vendor : EnumValues<Vendor>()) {
    const auto& launcher = vendorLaunchers.emplace_back(MakeLauncher<VendorLauncher>(vendor));
    reports +=
        launcher->ConnectionStatus.Subscribe([this, vendor](bool connected) { OnVendorController(vendor, connected); });
  }
  AddDeveloperLaunchers(settings.UseTestPipelineLauncher, settings.EnableRemotePipelineLauncher);
}

template <class T>
LauncherPtr<T> FeedController::MakeReporting(InputAction connected, InputAction disconnected) {
  auto launcher = MakeLauncher<T>();
  reports += launcher->ConnectionStatus.Subscribe([=, this](bool isConnected) {
    ShowVideo(isConnected);
    inputActions.push_back(isConnected ? connected : disconnected);
  });
  return launcher;
}

void FeedController::AddDeveloperLaunchers(bool useTestPipeline, bool useRemoteLauncher) {
  if (useTestPipeline) {
    kLog.Info("Using the test pipeline");
    testLauncher = MakeLauncher<TestLauncher>();
    reports += testLauncher->ConnectionStatus.Subscribe(PublishTransmitter);
  }
  if (useRemoteLauncher) {
    kLog.Info("Remote launcher socket is open");
    remoteLauncher = MakeLauncher<RemoteLauncher>();
    reports += remoteLauncher->ConnectionStatus.Subscribe(PublishTransmitter);
    reports += remoteLauncher->ControlWanted.Subscribe([this](bool wanted) { wantRemoteControl = wanted; });
  }
}

void FeedController::Start(Launcher& launcher) {
  launcher.MakeActive();
  currentLauncher = &launcher;
  launcher.LaunchPipeline(peerInfo);
}

void FeedController::SetLauncherInactive(Launcher& launcher) {
  launcher.MakeInactive();
  currentLauncher = nullptr;
}

void FeedController::StopTestPipeline() {
  if (testLauncher) Start(*testLauncher);
}

std::optional<Location> FeedController::OperatorLocation() const {
  if (!worldRoot || !worldOriginMercator) return std::nullopt;
  const Engine::Vec3 place = worldRoot->InverseTransformPoint(Engine::Head().Position());
  return LocationCartesian(place.x, place.z, *worldOriginMercator).ToLocation();
}

void FeedController::SetRCLocationToCameraLocation() {
  if (const auto location = OperatorLocation(); location && testLauncher)
    testLauncher->UpdateRemoteControlLocation(*location);
}

void FeedController::StopParrotPing() {
  if (parrotEnabled) parrotLauncher->StopChecking();
}

void FeedController::AcceptParrotConnection() {
  if (testLauncher) return;
  StopParrotPing();
  if (!worldOriginMercator) return kLog.Error("World origin missing");
  kLog.Info("World origin established");
  if (const auto location = OperatorLocation()) parrotLauncher->UpdateRemoteControlLocation(*location);
}

void FeedController::StartParrotAi() {
  EngineLog::Info("PEER Start parrot AI");
  Start(*parrotAiLauncher);
}

void FeedController::ShowVideo(bool connected) {
  if (std::exchange(videoConnected, connected) != connected) PublishVideo(connected);
}

void FeedController::StartMavic3Rtsp() { LaunchMavic3Rtsp(); }

// The two Mavic launchers are each other's fallback, so each takes the pipeline over from the other.
void FeedController::LaunchMavic3Rtsp() {
  rtspAttempt.Cancel();
  lastRtspAttemptAt = Clock::Now();
  mavic2Launcher->Retire();
  Start(*mavic3Launcher);
}

void FeedController::StartMavic2Rtp() {
  rtspAttempt.Cancel();
  mavic3Launcher->Retire();
  Start(*mavic2Launcher);
}

void FeedController::FallBackToMavic2Rtp() {
  StartMavic2Rtp();
  rtspAttempt.Start(WatchFallback());
}

Instant FeedController::NextRtspAttemptAt() const {
  return lastRtspAttemptAt + (mavic3Launcher->WasRefused() ? kRefusedRtspAttemptPeriod : kRtspAttemptPeriod);
}

void FeedController::TryMavic3Rtsp() {
  if (rtspRetryCount < 1) return inputActions.push_back(InputAction::RtspTimedOut);
  rtspAttempt.Restart(AttemptMavic3Rtsp());
}

Task<> FeedController::AttemptMavic3Rtsp() {
  if (const Instant due = NextRtspAttemptAt(); Clock::Now() < due) co_await DelayUntil(due);
  --rtspRetryCount;
  LaunchMavic3Rtsp();
}

// The camera's server may be back while the link stays up: the fallback gives way to one more attempt whenever it
// shows nothing, however long the outage.
Task<> FeedController::WatchFallback() {
  FrameClock frames(Services::Get<GstreamerPipelineCoordinator>());
  for (;;) {
    co_await Delay(FrameClock::kPollPeriod);
    frames.Advance();
    if (frames.Silence() >= kFallbackPatience && Clock::Now() >= NextRtspAttemptAt()) break;
  }
  rtspRetryCount = 1;
  inputActions.push_back(InputAction::Mavic3VideoDisconnected);  // still
}

void FeedController::NotifyAboutDisconnect(Launcher& launcher) {
  rtspAttempt.Cancel();
  ShowVideo(false);
  launcher.StopPipeline();
  inputActions.push_back(InputAction::VehicleDisconnected);
}

void FeedController::OnVendorController(Vendor vendor, bool connected) {
  // Each family's controller comes and goes by itself, while others may be heard too.
  if (connectedControllers.contains(vendor) == connected) return;
  if (connected) {
    connectedControllers.insert(vendor);
  } else {
    connectedControllers.erase(vendor);
  }
  const VendorStates& states = StatesOf(vendor);
  if (states.startsWithController) {
    connected ? StartVendor(vendor) : StopVendor(vendor);
  } else {
    // The video of these waits for the drone and stays with it; only the HUD hears of the controller.
    PublishController(connected);
  }
  inputActions.push_back(connected ? states.controllerFound : states.controllerLost);
}

void FeedController::StartVendor(Vendor vendor) {
  inputActions.push_back(StatesOf(vendor).controllerFound);
  PublishTransmitter(true);
  ShowVideo(true);
  Start(LauncherOf(vendor));
}

void FeedController::StopVendor(Vendor vendor) {
  inputActions.push_back(StatesOf(vendor).controllerLost);
  PublishTransmitter(false);
  ShowVideo(false);
  LauncherOf(vendor).StopPipeline();
  SetLauncherInactive(LauncherOf(vendor));
}

State FeedController::HandleRemoteControl(State currentState, State nextState) {
  if (std::exchange(remoteControlled, wantRemoteControl) == wantRemoteControl) return nextState;
  if (!remoteControlled) {
    remoteLauncher->MakeInactive();
    if (currentLauncher != nullptr) Start(*currentLauncher);
    return {stateBeforeRemoteControl, nextState.subState};
  }
  rtspAttempt.Cancel();
  if (currentLauncher != nullptr) {
    currentLauncher->StopPipeline();
    currentLauncher->MakeInactive();
  }
  remoteLauncher->MakeActive();
  stateBeforeRemoteControl = currentState.mainState;
  return {MainState::RemoteControl, nextState.subState};
}

}  // namespace Corvendale::Video
