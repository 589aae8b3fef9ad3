#include "tests/links/support/discovery_peer.h"

#include "core/logging/logger.h"

namespace Corvendale::Testing {

DiscoveryPeer::DiscoveryPeer(std::string_view type) {
  discovery.StartReceiving(Logger("DiscoveryPeer"), [this, answer = "ack:connect:peer-id:relay:" + std::string(type)](
                                                        ByteView datagram, const Endpoint& sender) {
    if (AsText(datagram).starts_with("disconnect:peer-id:")) ++disconnects;
    if (!AsText(datagram).starts_with("connect:peer-id:")) return;
    if (answering) discovery.SendTo({IpAddress::Loopback(), sender.port}, answer);
    ++beacons;
  });
}

}  // namespace Corvendale::Testing
