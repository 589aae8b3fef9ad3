#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/logging/logger.h"
#include "core/net/udp_socket.h"

namespace Corvendale::Testing {

// The far end of a UDP conversation: sends datagrams and keeps all that it receives.
class UdpPeer {
 public:
  explicit UdpPeer(std::uint16_t localPort = 0, const UdpOptions& options = {}) : socket(localPort, options) {
    socket.StartReceiving(Logger("UdpPeer"), [this](ByteView datagram, const Endpoint&) {
      const std::scoped_lock lock(mutex);
      received.emplace_back(AsText(datagram));
    });
  }

  std::uint16_t Port() const { return socket.LocalPort(); }
  void Send(const Endpoint& target, std::string_view datagram) { socket.SendTo(target, datagram); }
  // To a port of this machine.
  void Send(std::uint16_t port, std::string_view datagram) { Send({IpAddress::Loopback(), port}, datagram); }

  std::vector<std::string> Received() const {
    const std::scoped_lock lock(mutex);
    return received;
  }

 private:
  mutable std::mutex mutex;
  std::vector<std::string> received;  // guarded by mutex
  UdpSocket socket;
};

}  // namespace Corvendale::Testing
