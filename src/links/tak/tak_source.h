#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/net/udp_socket.h"
#include "links/vehicle.h"
#include "telemetry/telemetry_source.h"

namespace corvendale::proto::data {
class Misb0601Value;
}
namespace Corvendale {
template <class T>
class Mailbox;
}

namespace Corvendale::Links {

// Follows one drone and its controller by their Cursor-on-Target events on the TAK multicast group. The events give
// battery, flight state and the video's address; position and attitude come from the video's KLV metadata. Everything
// but HandleKlv belongs to the main thread, both signals included. Datagrams are decoded on the socket's thread, which
// hands the main thread only small reports, and no more of them than a few frames can take.
class TelemetrySourceTak final : public Telemetry::QueuedTelemetrySource {
 public:
  static constexpr Endpoint kGroup{{0xEF020301}, 6969};  // 239.2.3.1

  // Joins the group. If that fails, it is logged and the source stays silent.
  TelemetrySourceTak();
  ~TelemetrySourceTak() override;

  // Nothing is received before this. A second call does nothing.
  void Start();
  // Any thread. Ignored while no drone is known.
  void HandleKlv(const Wire::Misb0601Value& values);
  void Dispose() override;

  // True when the controller appears, false when it has fallen silent.
  Signal<bool> peerConnectionCallback;
  // Once, with the first video address that passes IsSafeRtspUrl.
  Signal<const std::string&> rtspUriFound;

 private:
  struct DroneReport;
  struct Arrival;

  static constexpr int kEntityTimeoutSeconds = 10;

  // On the socket's thread.
  void Receive(ByteView datagram);
  void Deliver(Arrival& arrival);
  // Any thread. The log counts repeats, so a flood of them costs a line every few seconds.
  static void Refuse(std::string_view reason);
  void HandleDroneEvent(const DroneReport& report);
  // The drone that sent the event, described on its first; null for any other sender.
  const VehicleDescription* RecogniseDrone(const DroneReport& report);
  void OfferVideoUrl(const std::string& url);
  void RaiseKlvTelemetry(const VehicleDescription& sender, const Wire::Misb0601Value& values, std::uint64_t timestamp);
  void RaiseKlvGimbal(const VehicleDescription& sender, const Wire::Misb0601Value& values, std::uint64_t timestamp);
  Task<> HeartbeatDecay();

  bool started = false;
  Liveness controller{kEntityTimeoutSeconds};
  Liveness drone{kEntityTimeoutSeconds};

  // Learnt once, and kept when the drone is lost.
  std::optional<VehicleDescription> vehicle;  // its serial code is the drone's uid
  bool rtspUriGotten = false;
  std::optional<double> startingAltitude;
  std::optional<double> homeLatitude;
  std::optional<double> homeLongitude;

  std::unique_ptr<Mailbox<Arrival>> arrivals;
  std::unique_ptr<UdpSocket> socket;
  TaskScope tasks;
};

}  // namespace Corvendale::Links
