#pragma once

#include "engine/scene/component.h"
#include "links/editor_source.h"
#include "links/vehicle.h"
#include "video/feed/control_server.h"
#include "video/feed/launchers.h"

// Launchers that stand in for a drone. Each is off unless a setting or a developer's scene asks for it.

namespace Corvendale::Video {

// A launcher that also feeds the telemetry hub with a made-up vehicle.
class SyntheticLauncher : public Launcher {
 protected:
  SyntheticLauncher(std::string_view fullName, std::string name, std::string model);

  // Announces the vehicle, and gives the envelope its telemetry with the fields that never change.
  Wire::VehicleTelemetry& BeginStep(DataEnvelope& envelope) const;
  void Raise(const DataEnvelope& envelope) const { source->NextDataEnvelope(envelope); }

 private:
  std::shared_ptr<Links::TelemetrySourceEditor> source;
  Links::VehicleDescription vehicle;
};

// A generated picture, and a vehicle that flies a four-leaved rose.
class TestLauncher final : public SyntheticLauncher {
 public:
  TestLauncher();

  void LaunchPipeline(const std::optional<PeerInfo>& peerInfo) override;
  void StopPipeline() override;
  void UpdateRemoteControlLocation(const Location& location) { rcLocation = location; }

 private:
  // Metres from the origin.
  struct Sample {
    double east;
    double north;
    double altitude;
    Instant at;
  };

  void Step();

  double angle = 0;  // radians
  std::optional<Sample> previous;
  std::optional<Location> rcLocation;
  Subscription generatingTelemetry;
};

// Lets any client on the network run any pipeline, by one-letter commands over TCP: 'T' takes control, "L description"
// launches, 'S' stops, 'R' gives control back. GStreamer's messages go back to the client.
class RemoteLauncher final : public SyntheticLauncher {
 public:
  static constexpr std::uint16_t kPort = 62062;

  RemoteLauncher();

  void LaunchPipeline(const std::optional<PeerInfo>&) override {}
  void StopPipeline() override {}

  void Log(std::string_view message) override;
  void BusProgress(std::string_view element, std::string_view code, std::string_view text, int type) override;
  void BusError(std::string_view element, std::string_view message) override;
  bool SdpDump(std::string_view message) override;

  // True when the client takes control, false when it gives it back.
  Signal<bool> ControlWanted;

 private:
  void Obey(std::string_view command);
  void Step() const;

  std::optional<ControlServer> server;
  Mailbox<std::string> debugInfoQueue;
  Subscription polling;
  Subscription generatingTelemetry;
};

// Tries the peer-to-peer video without peer discovery, a second after it starts.
class ParrotAiTestLauncher : public Engine::Component {
 public:
  std::string groupSecret;  // the deployment's, unless set

 private:
  void Start() override;
  void OnDestroyed() override { launcher.reset(); }
  Task<> Run();

  LauncherPtr<ParrotAiLauncher> launcher;
};

}  // namespace Corvendale::Video
