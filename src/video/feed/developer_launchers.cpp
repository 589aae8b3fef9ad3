#include "video/feed/developer_launchers.h"

#include <cmath>
#include <numbers>

#include "core/net/endpoint.h"
#include "core/settings/deployment.h"
#include "core/tools/md5_tool.h"
#include "links/p2p/skelder_binding.h"
#include "proto/envelope.pb.h"
#include "services/services.h"
#include "telemetry/telemetry_service.h"
#include "video/gstreamer/secrets.h"

namespace Corvendale::Video {

namespace {

using std::string_view;

constexpr float kBatteryLevel = 0.69F;
constexpr int kSatelliteCount = 15;

constexpr Location kRoseOrigin{66.51435, 25.60233};
constexpr double kRoseRadiusMetres = 10;
constexpr double kRoseHeightMetres = 4;
constexpr double kRadiansPerStep = 0.001;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

}  // namespace

SyntheticLauncher::SyntheticLauncher(string_view fullName, std::string name, std::string model)
    : Launcher(fullName),
      source(std::make_shared<Links::TelemetrySourceEditor>()),
      vehicle{Md5Tool::UuidFrom("Example.DroneDroneBoi"), std::move(name), std::move(model),
              std::string(Links::kStandInSerialCode)} {
  Services::Get<Telemetry::TelemetryService>().AddSource(source);
}

Wire::VehicleTelemetry& SyntheticLauncher::BeginStep(DataEnvelope& envelope) const {
  const std::uint64_t now = Clock::UnixMilliseconds();
  Raise(vehicle.ToEnvelope(now));
  auto& telemetry = Links::Stamp(envelope.mutable_vehicle_telemetry(), vehicle.id, now);
  telemetry.set_battery_level(kBatteryLevel);
  telemetry.set_satellite_count(kSatelliteCount);
  return telemetry;
}

TestLauncher::TestLauncher() : SyntheticLauncher("Corvendale.UI.Video.Launchers.TestLauncher", "MegaModel", "DB-MM1") {}

void TestLauncher::LaunchPipeline(const std::optional<PeerInfo>& /*peerInfo*/) {
  if (!IsActive()) return;
  Launch(Descriptions::TestPicture);
  ConnectionStatus.Send(true);
  generatingTelemetry = Dispatcher::OnPump([this] { Step(); });
}

void TestLauncher::StopPipeline() {
  Launcher::StopPipeline();
  ConnectionStatus.Send(false);
  generatingTelemetry.Dispose();
}

void TestLauncher::Step() {
  const double leaf = std::sin(2 * angle);
  const double radius = kRoseRadiusMetres * leaf;
  const Sample now{-std::sin(angle) * radius, -std::cos(angle) * radius, std::abs(kRoseHeightMetres * leaf),
                   Clock::Now()};
  const Location position = LocationCartesian(now.east, now.north, kRoseOrigin.ToMercator()).ToLocation();

  DataEnvelope envelope;
  auto& telemetry = BeginStep(envelope);
  telemetry.set_heading_deg(angle * kDegreesPerRadian);
  telemetry.set_is_armed(true);
  telemetry.set_is_flying(true);
  telemetry.set_latitude(position.Latitude);
  telemetry.set_longitude(position.Longitude);
  telemetry.set_altitude_agl(now.altitude);
  if (!previous) {
    telemetry.set_home_latitude(position.Latitude);
    telemetry.set_home_longitude(position.Longitude);
  }
  const Sample before = std::exchange(previous, now).value_or(now);
  const double perSecond = now.at > before.at ? 1 / ToSeconds(now.at - before.at) : 0;
  telemetry.set_velocity_x((now.north - before.north) * perSecond);
  telemetry.set_velocity_y((now.east - before.east) * perSecond);
  telemetry.set_velocity_z((before.altitude - now.altitude) * perSecond);
  angle += kRadiansPerStep;
  Raise(envelope);

  if (!rcLocation) return;
  auto& controller = *envelope.mutable_remote_controller();
  controller.set_timestamp(Clock::UnixMilliseconds());
  controller.set_latitude(rcLocation->Latitude);
  controller.set_longitude(rcLocation->Longitude);
  Raise(envelope);
}

RemoteLauncher::RemoteLauncher()
    : SyntheticLauncher("Corvendale.UI.Video.Launchers.RemoteLauncher", "Remote", "Video"),
      debugInfoQueue([this](const std::string& text) {
        if (server) server->Write(text);
      }) {
  try {
    server.emplace(kPort);
    log.Info("TCP listener started on port {}", kPort);
    polling = Dispatcher::OnPump([this] { Obey(server->Poll()); });
  } catch (const SocketError& failure) {
    log.Error("Could not listen on port {}: {}", kPort, failure.what());
  }
}

void RemoteLauncher::Obey(string_view command) {
  constexpr std::size_t kDescriptionStart = 2;
  if (command.starts_with('L')) {
    log.Info("Trying to launch pipeline");
    if (command.size() > kDescriptionStart)
      Launch([command] { return Descriptions::Remote(command.substr(kDescriptionStart)); });
  } else if (command.starts_with('R')) {
    log.Info("Relinquishing control");
    generatingTelemetry.Dispose();
    ConnectionStatus.Send(false);
    ControlWanted.Send(false);
  } else if (command.starts_with('S')) {
    log.Info("Stopping pipeline");
    Launcher::StopPipeline();
  } else if (command.starts_with('T')) {
    log.Info("Taking control");
    ControlWanted.Send(true);
    ConnectionStatus.Send(true);
    generatingTelemetry = Dispatcher::OnPump([this] { Step(); });
  }
}

void RemoteLauncher::Step() const {
  DataEnvelope envelope;
  BeginStep(envelope);
  Raise(envelope);
}

void RemoteLauncher::Log(string_view message) { debugInfoQueue.Post(fmt::format("{}\n", message)); }

void RemoteLauncher::BusProgress(string_view element, string_view code, string_view text, int type) {
  debugInfoQueue.Post(fmt::format("{}: {} {} {}", element, code, type, text));
}

void RemoteLauncher::BusError(string_view element, string_view message) {
  debugInfoQueue.Post(fmt::format("{}: {}", element, message));
}

bool RemoteLauncher::SdpDump(string_view message) {
  debugInfoQueue.Post(MaskSecrets(message));
  return true;
}

void ParrotAiTestLauncher::Start() {
  if (groupSecret.empty()) groupSecret = Deployment::Current().p2pGroupSecret;
  launcher = MakeLauncher<ParrotAiLauncher>();
  StartTask(Run());
}

Task<> ParrotAiTestLauncher::Run() {
  co_await Delay(1s);
  launcher->MakeActive();
  launcher->LaunchPipeline(
      PeerInfo{.localVideoPeerSecret = Links::Skelder::CreateKeypair(), .groupSecret = groupSecret});
}

}  // namespace Corvendale::Video
