#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/async/mailbox.h"
#include "core/net/udp_socket.h"
#include "links/mavlink/converter.h"
#include "links/vehicle.h"
#include "telemetry/telemetry_source.h"

namespace Corvendale::Links {

// Listens on one family's UDP port, finds the controller and then the drone by their heartbeats, and from then on
// raises the drone's messages as envelopes. It answers whoever spoke first. Frames are decoded on the socket's thread;
// everything else, both signals included, happens on the main thread.
class MavlinkTelemetrySource : public Telemetry::QueuedTelemetrySource {
 public:
  // Binds the port. If it cannot be had, that is logged and the source stays silent.
  explicit MavlinkTelemetrySource(const MavlinkFamily& family);

  // Nothing is received before this. A second call does nothing.
  void Start();
  void Dispose() override;

  // True when the controller is found and, from then on, on every heartbeat; false when no heartbeat at all has come
  // for the controller's time-out.
  Signal<bool> peerConnectionCallback;
  // Once, with the drone's IP address, for the families whose drone serves its own video.
  Signal<const std::string&> rtspHostnameFound;

 private:
  enum class Phase { LookForController, LookForDrone, HandleTelemetry };

  struct Arrival {
    std::optional<Mavlink::Message> message;
    Endpoint sender;
    std::uint64_t timestamp;  // Unix milliseconds
  };

  static constexpr int kEntityTimeoutSeconds = 5;

  void Handle(const Arrival& arrival);
  void LookForController(const Mavlink::Message& message);
  void LookForDrone(const Mavlink::Message& message, const Endpoint& sender);
  void HandleTelemetry(const Mavlink::Message& message, std::uint64_t timestamp);
  void HearHeartbeat(const Mavlink::Address& sender);
  void ReportController(bool connected) const;
  void RequestCameraMessages();
  void Send(const Mavlink::Message& message, Mavlink::Version version);
  // Throws SocketError when the socket refuses it.
  void TrySend(const Mavlink::Message& message, Mavlink::Version version);
  Task<> SendHeartbeats();
  Task<> HeartbeatDecay();

  const MavlinkFamily& family;
  Logger log;
  MavlinkConverter converter;
  bool started = false;
  Phase phase = Phase::LookForController;
  Mavlink::Address controllerAddress;
  Liveness controller{kEntityTimeoutSeconds};
  Liveness drone{kEntityTimeoutSeconds};
  std::optional<Endpoint> remoteUdpEndpoint;
  std::uint8_t sequence = 0;
  Mailbox<Arrival> arrivals;
  std::unique_ptr<UdpSocket> socket;
  TaskScope tasks;
};

// Each family has a type of its own, by which the service container knows it.

struct TelemetrySourceNordicDrones final : MavlinkTelemetrySource {
  TelemetrySourceNordicDrones() : MavlinkTelemetrySource(kNordicDrones) {}
};

struct TelemetrySourceDroneLab final : MavlinkTelemetrySource {
  TelemetrySourceDroneLab() : MavlinkTelemetrySource(kDroneLab) {}
};

struct TelemetrySourceDeltaQuad final : MavlinkTelemetrySource {
  TelemetrySourceDeltaQuad() : MavlinkTelemetrySource(kDeltaQuad) {}
};

struct TelemetrySourceXBlade final : MavlinkTelemetrySource {
  TelemetrySourceXBlade() : MavlinkTelemetrySource(kXBlade) {}
};

struct TelemetrySourceHerelink final : MavlinkTelemetrySource {
  TelemetrySourceHerelink() : MavlinkTelemetrySource(kHerelink) {}
};

}  // namespace Corvendale::Links
