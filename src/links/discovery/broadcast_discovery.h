#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/mailbox.h"
#include "core/net/udp_socket.h"
#include "links/discovery/peer_discovery.h"

namespace Corvendale::Links {

// Finds the ground relay by a text beacon every second. Whoever answers is the peer: the protocol has no credential.
class UdpBroadcastPeerDiscoveryService final : public IPeerDiscovery {
 public:
  // Beacons go to `sendHost`, an IPv4 address, or to everyone if it is blank. If the listen port cannot be had, that is
  // logged and no peer is ever found.
  UdpBroadcastPeerDiscoveryService(std::string_view sendHost, std::uint16_t sendPort, std::uint16_t listenPort);

  // Only the first call counts, and none after Stop.
  void Start() override;
  void Stop() override;
  // Takes leave of the current peer.
  void Dispose() override;

 private:
  // How often and how evenly something happened since the last report.
  struct Cadence {
    static constexpr double kNone = -1;

    void Register(Instant now);
    void BeginInterval() { *this = {last}; }

    std::optional<Instant> last;
    int count = 0;
    double minGapMs = kNone;
    double maxGapMs = kNone;
  };

  struct Datagram {
    std::string text;
    IpAddress sender;
  };

  void Handle(const Datagram& datagram);
  void DropPeer();
  void SendDisconnect(IpAddress peer);
  Task<> SendLoop();
  Task<> LogStatistics();

  std::string peerId;
  Endpoint broadcastAddr;
  bool started = false;
  std::optional<IpAddress> currentPeerHost;
  int ackCounter = 0;  // beacons since the last answer
  Cadence beacons;
  Cadence answers;
  Mailbox<Datagram> received;
  std::unique_ptr<UdpSocket> socket;
  TaskScope tasks;
};

}  // namespace Corvendale::Links
