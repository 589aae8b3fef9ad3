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

// An RTSP source goes on with its opening only once the server has accepted the connection.
bool IsOpening(string_view source, string_view element, string_view code, int type) {
  constexpr int kProgressContinue = 1;
  return type == kProgressContinue && code.starts_with("open") && element.starts_with(source);
}

template <class Source>
Links::MavlinkTelemetrySource& MavlinkSource() {
  return Services::Get<Source>();
}

struct VendorVideo {
  string_view launcherName;
  Descriptions::Description (*describe)(Platform platform, string_view address);
  Links::MavlinkTelemetrySource& (*mavlinkSource)();  // null for TAK
};

// In the order of Vendor.
constexpr std::array<VendorVideo, 6> kVendorVideos{{
    {"NordicDronesLauncher", Descriptions::PushedRtp, MavlinkSource<Links::TelemetrySourceNordicDrones>},
    {"DroneLabLauncher", Descriptions::DroneLab, MavlinkSource<Links::TelemetrySourceDroneLab>},
    {"DeltaQuadLauncher", Descriptions::DeltaQuad, MavlinkSource<Links::TelemetrySourceDeltaQuad>},
    {"XBladeLauncher", Descriptions::PushedRtp, MavlinkSource<Links::TelemetrySourceXBlade>},
    {"HerelinkLauncher", Descriptions::Herelink, MavlinkSource<Links::TelemetrySourceHerelink>},
    {"TakLauncher", Descriptions::Tak, nullptr},
}};

const VendorVideo& VideoOf(Vendor vendor) { return kVendorVideos.at(static_cast<std::size_t>(vendor)); }

}  // namespace

void PublishTransmitter(bool connected) {
  Services::Send(DemoModeControlEvent(connected ? DemoModeState::RealDroneConnected : DemoModeState::DemoOnStop));
  Services::Send(
      TransmitterConnectionStateEvent(connected ? ConnectionStates::Connected : ConnectionStates::Disconnected));
}

Launcher::Launcher(string_view fullName)
    : log(std::string(fullName.substr(fullName.rfind('.') + 1))),
      pipelineCoordinator(Services::Get<GstreamerPipelineCoordinator>()),
      fullName(fullName) {}

void Launcher::BusError(string_view element, string_view message) {
  log.Error("{} has bus error: {}", element, message);
}

bool Launcher::MakeActive() { return pipelineCoordinator.ActivateVideoLauncher(*this); }

bool Launcher::MakeInactive() { return pipelineCoordinator.DeactivateVideoLauncher(*this); }

void Launcher::StopPipeline() { pipelineCoordinator.StopPipeline(*this); }

bool Launcher::IsActive() const { return pipelineCoordinator.IsActive(*this); }

void Launcher::Retire() {
  if (!IsActive()) return;
  pipelineCoordinator.StopPipeline(*this);
  MakeInactive();
  ++launchCount;
}

bool Launcher::Launch(const std::function<Descriptions::Description()>& describe) {
  Descriptions::Description description;
  try {
    description = describe();
  } catch (const std::invalid_argument& refusal) {
    log.Error("Not launching the video: {}", refusal.what());
  }
  if (!description) return false;
  ++launchCount;
  pipelineCoordinator.Launch(*description, *this);
  return true;
}

void Launcher::Post(std::function<void()> work) {
  inbox.Post([this, launch = launchCount.load(), work = std::move(work)] {
    if (launch == launchCount) work();
  });
}

Mavic2Launcher::Mavic2Launcher()
    : Launcher("Corvendale.UI.Video.Launchers.Mavic2Launcher"),
      jitterbufferLatencyMs(UserDataFile::Load().JitterbufferLatencyMs) {}

void Mavic2Launcher::LaunchPipeline(const std::optional<PeerInfo>& /*peerInfo*/) {
  if (IsActive()) Launch([this] { return Descriptions::Mavic2(kPlatform, jitterbufferLatencyMs); });
}

Mavic3Launcher::Mavic3Launcher()
    : Launcher("Corvendale.UI.Video.Launchers.Mavic3Launcher"),
      jitterbufferLatencyMs(UserDataFile::Load().JitterbufferLatencyMs) {}

void Mavic3Launcher::LaunchPipeline(const std::optional<PeerInfo>& peerInfo) {
  if (!IsActive()) return log.Error("Missing peer host");
  if (!peerInfo) log.Error("Missing peer host");
  const bool launched = peerInfo && Launch([&] {
                          const Deployment& account = Deployment::Current();
                          log.Info("Connecting to {}", Descriptions::Mavic3Url(peerInfo->hostname, "***"));
                          return Descriptions::Mavic3(kPlatform, peerInfo->hostname, account.rtspUser,
                                                      account.rtspPassword, jitterbufferLatencyMs);
                        });
  // An attempt that cannot be made has failed like any other, so the feed moves on to its fallback.
  if (!launched) Post([this] { ConnectionStatus.Send(false); });
}

void Mavic3Launcher::BusProgress(string_view element, string_view code, string_view /*text*/, int type) {
  if (IsOpening(Descriptions::kStatCollector, element, code, type)) Post([this] { ConnectionStatus.Send(true); });
}

void Mavic3Launcher::BusError(string_view element, string_view message) {
  Launcher::BusError(element, message);
  if (!element.starts_with(Descriptions::kStatCollector)) return;
  Post([this] {
    ConnectionStatus.Send(false);
    StopPipeline();
  });
}

ParrotLauncher::ParrotLauncher()
    : Launcher("Corvendale.UI.Video.Launchers.ParrotLauncher"),
      telemetrySource(Services::Get<Links::TelemetrySourceParrot>()),
      connectionChanges(
          [this](ConnectionStates state) { ParrotConnectionChanged(state == ConnectionStates::Connected); }) {}

ParrotLauncher::~ParrotLauncher() { telemetrySource.CleanUp(); }

void ParrotLauncher::LaunchPipeline(const std::optional<PeerInfo>& peerInfo) {
  if (IsActive()) checking.Restart(Check(peerInfo));
}

void ParrotLauncher::StopPipeline() {
  MakeActive();
  StopChecking();
  Launcher::StopPipeline();
}

void ParrotLauncher::UpdateRemoteControlLocation(const Location& location) {
  telemetrySource.UpdateRemoteControlLocation(location);
}

Task<> ParrotLauncher::Check(std::optional<PeerInfo> peerInfo) {
  while (LaunchOnce(peerInfo)) co_await Delay(kParrotRelaunchPeriod);
}

bool ParrotLauncher::LaunchOnce(const std::optional<PeerInfo>& peerInfo) {
  return Launch([&peerInfo] {
    return Descriptions::Parrot(kPlatform, peerInfo ? Descriptions::ParrotUrl(peerInfo->hostname)
                                                    : UserDataFile::Load().ParrotRtspConnectionString);
  });
}

void ParrotLauncher::BusProgress(string_view element, string_view code, string_view /*text*/, int type) {
  if (IsOpening(Descriptions::kSdpDump, element, code, type)) Post([this] { StopChecking(); });
}

void ParrotLauncher::BusError(string_view element, string_view message) {
  Launcher::BusError(element, message);
  if (!element.starts_with(Descriptions::kSdpDump)) return;
  log.Info("Parrot disconnected");
  telemetrySource.VehicleDisconnected();  // from here, so that it keeps its place among the session descriptions
  connectionChanges.Post(ConnectionStates::Disconnected);
}

bool ParrotLauncher::RtpHeaderExtensionDump(int id, int words, const void* data) {
  if (data != nullptr) telemetrySource.HandleTelemetry(id, words, data);
  return true;
}

bool ParrotLauncher::SdpDump(string_view message) {
  telemetrySource.ExtractSessionData(message);
  connectionChanges.Post(ConnectionStates::Connected);
  return true;
}

void ParrotLauncher::ParrotConnectionChanged(bool connected) {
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
  source.Start();
}

void VendorLauncher::LaunchPipeline(const std::optional<PeerInfo>& /*peerInfo*/) {
  if (IsActive()) Launch([this] { return VideoOf(vendor).describe(kPlatform, address); });
}

void VendorLauncher::BusError(string_view element, string_view message) { log.Error("{} {}", element, message); }

bool VendorLauncher::KlvDump(const Misb0601Value& message) {
  if (klvReceiver != nullptr) klvReceiver->HandleKlv(message);
  return true;
}

}  // namespace Corvendale::Video
