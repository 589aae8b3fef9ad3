/*
 * Exchanges signalling messages with one peer over UDP. Discovery sets `peer`, SendAsync sends to
 * it, and Handle passes on only what comes from its address. Received datagrams and the forgetting
 * of a lost peer both go through `inbox`, so they are dealt with later than the callback that
 * posted them.
 */
#include "links/signalling/signal_service.h"

#include <stdexcept>

#include "core/wire/messages.h"
#include "links/subscriber_failure.h"
#include "proto/webrtc.pb.h"

namespace Corvendale::Links {
namespace {

const Logger kLog("WebRTCSignalService");

}  // namespace

WebRTCSignalService::WebRTCSignalService(IPeerDiscovery& discovery, std::uint16_t listenPort, std::uint16_t sendPort)
    : peerSendPort(sendPort) {
  subscriptions += discovery.OnPeerFound.Subscribe([this](const PeerInfo& found) {
    peer = IpAddress::Parse(found.hostname);
    ++peersFound;
  });
  // Those who hear of the loss after this service, as the video's signaller does, can still tell the peer to stop. A
  // peer found in the meantime stays.
  subscriptions += discovery.OnPeerLost.Subscribe([this](const std::string&) {
    // The count tells whether another peer came meanwhile: if A is found (1) and lost, and B is
    // found (2) before this runs, 1 differs from 2 and B stays.
    inbox.Post([this, found = peersFound] {
      if (found == peersFound) peer.reset();
    });
  });
  kLog.Info("Listen port: {}, send port: {}", listenPort, sendPort);
  socket = TryOpenUdpSocket(kLog, listenPort);
  if (!socket) {
    kLog.Error("Could not run ReadLoop because UdpClient is null");
    return;
  }
  socket->StartReceiving(kLog, [this](ByteView datagram, const Endpoint& sender) {
    // Handling comes later, so it takes a copy of the bytes rather than the view.
    inbox.Post([this, bytes = std::string(AsText(datagram)), sender] { Handle(bytes, sender.address); });
  });
}

void WebRTCSignalService::SendAsync(const Wire::Signal& signal) {
  if (!peer) {
    kLog.Warning("No peer to send signal to");
  } else if (!socket) {
    kLog.Warning("Can't send signal because UdpClient is null");
  } else {
    socket->SendTo({*peer, peerSendPort}, signal.SerializeAsString());
  }
}

void WebRTCSignalService::Dispose() {
  kLog.Debug("Disposing ...");
  // The socket goes first, since its callback posts to the inbox.
  socket.reset();
  inbox.Close();
}

void WebRTCSignalService::Handle(std::string_view datagram, IpAddress sender) const {
  // An empty `peer` equals no address, so nothing passes while there is none. The sender's port is
  // not compared.
  if (sender != peer) return;
  Wire::Signal signal;
  if (ParseMessage(datagram, signal)) {
    OnSignal.SendGuarded(LogFailureTo(kLog), signal);
  } else {
    const std::string fault = DescribeMalformed(datagram, *signal.GetDescriptor());
    kLog.Error(std::make_exception_ptr(std::invalid_argument(fault)), "Failed to parse incoming data");
  }
}

}  // namespace Corvendale::Links
