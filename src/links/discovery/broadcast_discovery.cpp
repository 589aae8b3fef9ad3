/*
 * Finds a peer by sending a beacon over UDP every second and listening for answers. Received
 * datagrams pass through a bounded queue to Handle, which sets the current peer and announces it.
 * Handle and SendLoop share a counter that each beacon raises and an answer resets; when it runs
 * too high, the peer is dropped. Start works once, Stop ends it for good, and Dispose also tells
 * the peer goodbye and closes the socket.
 */
#include "links/discovery/broadcast_discovery.h"

#include <algorithm>
#include <utility>

#include "core/records/uuid.h"
#include "core/tools/strings.h"
#include "links/subscriber_failure.h"

namespace Corvendale::Links {
namespace {

const Logger kLog("UdpBroadcastPeerDiscoveryService");

constexpr Duration kBeaconPeriod = 1s;
constexpr Duration kStatisticsPeriod = 60s;
// The counter must exceed this, so the peer is dropped at the eleventh beacon since its last
// answer, roughly 10 to 11 seconds after it.
constexpr int kMaxMissingAckAsPeerLost = 10;
constexpr std::size_t kMostQueuedDatagrams = 256;

double Milliseconds(Duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// A blank host means broadcast. A host that does not parse as an IPv4 address is logged as an
// error and falls back to broadcast too; names are not looked up.
IpAddress BeaconAddress(std::string_view sendHost) {
  if (const auto host = Trim(sendHost); !host.empty()) {
    kLog.Info("Peer server configured statically to '{}'", host);
    if (const auto address = IpAddress::Parse(host)) return *address;
    kLog.Error("'{}' is not an IPv4 address", host);
  }
  kLog.Info("Peer server automatic discovery is on");
  return IpAddress::Broadcast();
}

// "ack:connect:peer-id:ID:TYPE"
std::string PeerTypeIn(std::string_view answer) {
  // "ack:connect:peer-id:42:drone" splits into five fields and yields "drone". With any other
  // number of fields the type is "unknown", but the sender still counts as a peer.
  constexpr std::size_t kFieldsOfAnAnswer = 5;
  const auto fields = Split(answer, ':');
  return std::string(fields.size() == kFieldsOfAnAnswer ? fields.back() : "unknown");
}

}  // namespace

void UdpBroadcastPeerDiscoveryService::Cadence::Register(Instant now) {
  ++count;
  // The first call only stores its time, since a gap needs two events.
  if (const auto previous = std::exchange(last, now)) {
    const double gap = Milliseconds(now - *previous);
    maxGapMs = std::max(maxGapMs, gap);
    // kNone marks that no gap has been measured yet, so the first one is taken as it is instead of
    // being compared with the marker.
    minGapMs = minGapMs == kNone ? gap : std::min(minGapMs, gap);
  }
}

UdpBroadcastPeerDiscoveryService::UdpBroadcastPeerDiscoveryService(std::string_view sendHost, std::uint16_t sendPort,
                                                                   std::uint16_t listenPort)
    : peerId(ToString(Uuid::Random().ToGuid())),
      received([this](const Datagram& datagram) { Handle(datagram); }, kMostQueuedDatagrams) {
  kLog.Info("Configure peer discovery. Sending to port: {}, listening on port: {}, peer-id: {}", sendPort, listenPort,
            peerId);
  broadcastAddr = {BeaconAddress(sendHost), sendPort};
  // Can come back empty; Start checks for that and then runs neither loop.
  socket = TryOpenUdpSocket(kLog, listenPort, {.broadcast = true});
}

void UdpBroadcastPeerDiscoveryService::Start() {
  if (std::exchange(started, true)) return;
  if (!socket) {
    kLog.Error("Could not run ReceiveLoop because UdpClient is null");
    kLog.Error("Could not run SendLoop because UdpClient is null");
    return;
  }
  socket->StartReceiving(kLog, [this](ByteView datagram, const Endpoint& sender) {
    // The text is copied into a string of its own because the datagram is only a view, and Handle
    // may run after the receive callback has returned.
    received.Post({std::string(AsText(datagram)), sender.address});
  });
  tasks.Start(SendLoop());
  tasks.Start(LogStatistics());
}

void UdpBroadcastPeerDiscoveryService::Stop() {
  // Marks the service as started even if it never was, so a later Start does nothing once the
  // queue is closed.
  started = true;
  tasks.Cancel();
  received.Close();
  currentPeerHost.reset();
}

void UdpBroadcastPeerDiscoveryService::Dispose() {
  kLog.Debug("Disposing ...");
  // Has to come before Stop, which forgets the peer, and before the socket is closed.
  if (currentPeerHost) SendDisconnect(*currentPeerHost);
  Stop();
  if (socket) socket->Close();
}

void UdpBroadcastPeerDiscoveryService::Handle(const Datagram& datagram) {
  // With no current peer the optional is empty and equals no address, so a disconnect is then
  // ignored.
  const bool fromCurrentPeer = datagram.sender == currentPeerHost;
  if (datagram.text.starts_with("disconnect:")) {
    if (!fromCurrentPeer) return;
    kLog.Info("'{}' wants to disconnect ...", datagram.sender.ToString());
    DropPeer();
    return;
  }
  ackCounter = 0;
  answers.Register(Clock::Now());
  // Further answers from the known peer end here, having reset the counter; OnPeerFound is not
  // raised for them again.
  if (fromCurrentPeer) return;
  const PeerInfo peer{datagram.sender.ToString(), PeerTypeIn(datagram.text)};
  kLog.Info("Contact with remote peer host {}", peer.hostname);
  // Stored before the event goes out, so subscribers already find the service in its new state.
  currentPeerHost = datagram.sender;
  OnPeerFound.SendGuarded(LogFailureTo(kLog), peer);
}

void UdpBroadcastPeerDiscoveryService::DropPeer() {
  // Clears the peer before anyone is told, so a subscriber that calls Dispose in response does not
  // send a second goodbye. The local copy still serves the event and the message below.
  const std::optional<IpAddress> peer = std::exchange(currentPeerHost, std::nullopt);
  ackCounter = 0;
  if (!peer) return;
  OnPeerLost.SendGuarded(LogFailureTo(kLog), peer->ToString());
  SendDisconnect(*peer);
}

void UdpBroadcastPeerDiscoveryService::SendDisconnect(IpAddress peer) {
  try {
    // The socket is not checked: a peer is only known once a datagram has come in through it. The
    // message goes to the port the beacons use, not to the port the peer sent from.
    socket->SendTo({peer, broadcastAddr.port}, "disconnect:peer-id:" + peerId);
  } catch (const SocketError& failure) {
    kLog.Error("Caught exception while trying to send 'disconnect' message: {}", failure.what());
  }
}

Task<> UdpBroadcastPeerDiscoveryService::SendLoop() {
  co_await Delay(kBeaconPeriod);
  kLog.Info("Peer discovery started ...");
  const std::string beacon = "connect:peer-id:" + peerId;
  for (;;) {
    try {
      socket->SendTo(broadcastAddr, beacon);
    } catch (const SocketError& failure) {
      // A failed send does not end the loop. It still counts as a beacon, so a peer is also given
      // up when the network stays down.
      kLog.Debug("Caught exception while trying to broadcast message: {}", failure.what());
    }
    beacons.Register(Clock::Now());
    if (++ackCounter > kMaxMissingAckAsPeerLost && currentPeerHost) {
      kLog.Info("After {} calls, marking {} lost", ackCounter, currentPeerHost->ToString());
      DropPeer();
    }
    co_await Delay(kBeaconPeriod);
  }
}

Task<> UdpBroadcastPeerDiscoveryService::LogStatistics() {
  for (;;) {
    const Instant start = Clock::Now();
    co_await Delay(kStatisticsPeriod);
    // The real elapsed time is logged, as the delay may overrun its period.
    kLog.Info(
        "Stats log for the last {:.0f}ms: \n"
        "Number of broadcast messages {}\n"
        "Min time between broadcast messages: {:.0f} ms\n"
        "Max time between broadcast messages: {:.0f} ms\n"
        "Number of peer acknowledges: {}\n"
        "Min time between acknowledges: {:.0f} ms\n"
        "Max time between acknowledges: {:.0f} ms",
        Milliseconds(Clock::Now() - start), beacons.count, beacons.minGapMs, beacons.maxGapMs, answers.count,
        answers.minGapMs, answers.maxGapMs);
    beacons.BeginInterval();
    answers.BeginInterval();
  }
}

}  // namespace Corvendale::Links
