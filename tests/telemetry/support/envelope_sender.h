#pragma once

#include <cstdint>
#include <string_view>

#include "core/net/udp_socket.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale::Testing {

// Stands in for the ground relay: one envelope per datagram, to the telemetry port on loopback.
class EnvelopeSender {
 public:
  static constexpr std::uint16_t kTelemetryPort = 50002;

  explicit EnvelopeSender(std::uint16_t port = kTelemetryPort) : target{IpAddress::Loopback(), port} {}

  void Send(const DataEnvelope& envelope) { SendBytes(envelope.SerializeAsString()); }
  void SendBytes(std::string_view datagram) { socket.SendTo(target, datagram); }

 private:
  Endpoint target;
  UdpSocket socket{0};
};

}  // namespace Corvendale::Testing
