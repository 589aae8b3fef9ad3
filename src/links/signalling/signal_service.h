#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/async/mailbox.h"
#include "core/net/udp_socket.h"
#include "core/wire/schemas.h"
#include "links/discovery/peer_discovery.h"

namespace com::corvendale::messages::webrtc {
class Signal;
}

namespace Corvendale::Links {

// Carries WebRTC signalling messages, one per datagram, to and from the peer that discovery found last, until the
// pump after its loss. Main thread.
class WebRTCSignalService {
 public:
  // If the listen port cannot be had, that is logged and nothing is received or sent.
  WebRTCSignalService(IPeerDiscovery& discovery, std::uint16_t listenPort, std::uint16_t sendPort);

  // Hands the datagram to the network without blocking, so there is nothing to await. Warns and sends nothing while
  // there is no peer or no socket; throws SocketError if the network refuses.
  void SendAsync(const Wire::Signal& signal);
  void Dispose();

  // Every message from the current peer's address.
  Signal<const Wire::Signal&> OnSignal;

 private:
  void Handle(std::string_view datagram, IpAddress sender) const;

  std::uint16_t peerSendPort;
  std::optional<IpAddress> peer;  // forgotten at the next pump after its loss
  int peersFound = 0;
  Subscriptions subscriptions;
  Inbox inbox;
  std::unique_ptr<UdpSocket> socket;
};

}  // namespace Corvendale::Links
