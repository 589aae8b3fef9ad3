#pragma once

#include <cstdint>
#include <memory>

#include "core/net/udp_socket.h"
#include "telemetry/telemetry_source.h"

namespace Corvendale::Telemetry {

// Takes one envelope per UDP datagram, from any sender. If the port cannot be had it logs that and stays silent.
class TelemetrySourceUdp final : public QueuedTelemetrySource {
 public:
  explicit TelemetrySourceUdp(std::uint16_t localPort);

  void Dispose() override;

 private:
  void Receive(ByteView datagram);

  std::unique_ptr<UdpSocket> socket;
};

}  // namespace Corvendale::Telemetry
