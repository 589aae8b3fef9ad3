/*
 * Finds the members of a group on the local network, tracks which are connected and carries frames
 * between them in encrypted UDP packets. Every second the ticker thread broadcasts a greeting and
 * greets the connected peers. Both sockets feed Receive, which has AnswerHello reply to broadcasts
 * and Accept handle packets addressed to this session; Accept moves a peer between connected and
 * lost, and Assemble joins its fragments into frames. Publish, KeepInTouch, Receive and the
 * destructor take the mutex, and the helpers that touch peers or the counter rely on their caller
 * holding it.
 */
#include "links/p2p/skelder/node.h"

#include <algorithm>
#include <ranges>
#include <stdexcept>
#include <utility>

#include "core/async/sleep.h"
#include "core/logging/logger.h"
#include "core/wire/messages.h"
#include "proto/data_frame.pb.h"
#include "proto/data_peer.pb.h"
#include "proto/links/skelder_packet.pb.h"

namespace Corvendale::P2p {
namespace {

const Logger kSocketLog("UdpSocket");

constexpr Duration kGreetingPeriod = 1s;
constexpr Duration kSilenceUntilLost = 5s;
// An IPv4 UDP datagram carries at most 65507 bytes; the rest is for the packet's other fields and
// the cipher's overhead.
constexpr std::size_t kFragmentBytes = 60000;
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
constexpr std::uint64_t kEveryone = 0;

std::string CheckedPeerId(const P2pConfig& config) {
  if (config.group_secret().empty()) throw std::invalid_argument("No group secret is configured");
  auto peerId = PeerIdOf(config.peer_secret());
  if (!peerId) throw std::invalid_argument("The peer secret is not a key pair");
  return std::move(*peerId);
}

// Peer information is never carried: each node makes its own.
bool Carries(P2pConfig::P2pProtocol protocol, int kind) {
  if (kind == Wire::PEER_INFO) return false;
  const bool video = kind == Wire::VIDEO_META || kind == Wire::VIDEO_BUFFER;
  return protocol != (video ? P2pConfig::DATA : P2pConfig::VIDEO);
}

}  // namespace

Node::Node(P2pConfig configuration, FrameCallback onFrame, LogCallback log)
    : config(std::move(configuration)),
      peerId(CheckedPeerId(config)),
      onFrame(std::move(onFrame)),
      log(std::move(log)),
      cipher(config.group_secret(), config.group_id()),
      socket(0, {.broadcast = true, .receiveBufferBytes = kReceiveBufferBytes}),
      helloSocket(kHelloPort, {.reuseAddress = true}) {
  // `this->` is needed because the parameter `log` has been moved from. Receiving and the ticker
  // start last, as their threads use the members set up before.
  this->log(LogLevel::Information, fmt::format("Node {} listens on port {}", peerId, socket.LocalPort()));
  const auto receive = [this](ByteView datagram, const Endpoint& sender) { Receive(datagram, sender); };
  socket.StartReceiving(kSocketLog, receive);
  helloSocket.StartReceiving(kSocketLog, receive);
  ticker = std::jthread([this](const std::stop_token& stop) { KeepInTouch(stop); });
}

Node::~Node() {
  // Assigning an empty jthread stops and joins the ticker. This must precede the lock, which the
  // ticker takes too: joining while holding it could wait forever. `socket` stays open for the
  // goodbyes.
  ticker = {};
  helloSocket.Close();
  const std::scoped_lock lock(mutex);
  Packet goodbye;
  goodbye.mutable_goodbye();
  for (const Peer& peer : peers | std::views::values) {
    if (peer.connected) Send(goodbye, peer.session, peer.endpoint);
  }
}

void Node::Publish(int kind, ByteView payload) {
  if (payload.size() > kLargestFrameBytes) throw std::invalid_argument("The frame is too large");
  const std::scoped_lock lock(mutex);
  Packet packet;
  auto& fragment = *packet.mutable_fragment();
  fragment.set_kind(kind);
  // Frames and packets are numbered from one sequence. With the counter at 7 and two peers, 130000
  // bytes become frame 8, cut at offsets 0, 60000 and 120000 and sent as packets 9 to 14.
  fragment.set_frame(++counter);
  fragment.set_total_size(static_cast<std::uint32_t>(payload.size()));
  std::size_t offset = 0;
  // The body runs at least once, so an empty frame still goes out, as one empty fragment.
  do {
    fragment.set_offset(static_cast<std::uint32_t>(offset));
    fragment.mutable_data()->assign(AsText(payload).substr(offset, kFragmentBytes));
    for (const Peer& peer : peers | std::views::values) {
      if (peer.connected && Carries(peer.protocol, kind)) Send(packet, peer.session, peer.endpoint);
    }
    offset += kFragmentBytes;
  } while (offset < payload.size());
}

void Node::KeepInTouch(const std::stop_token& stop) {
  for (; !stop.stop_requested(); SleepUnlessStopped(stop, kGreetingPeriod)) {
    const std::scoped_lock lock(mutex);
    Greet(kEveryone, {IpAddress::Broadcast(), kHelloPort});
    for (Peer& peer : peers | std::views::values) {
      if (Clock::Now() - peer.lastHeard > kSilenceUntilLost) SetConnected(peer, false);
      if (peer.connected) Greet(peer.session, peer.endpoint);
    }
  }
}

void Node::Receive(ByteView datagram, const Endpoint& sender) {
  const auto plain = cipher.Open(datagram);
  Packet packet;
  if (!plain || !ParseMessage(*plain, packet) || packet.from_session() == session) return;
  const std::scoped_lock lock(mutex);
  if (packet.to_session() == kEveryone) AnswerHello(packet, sender);
  if (packet.to_session() == session) Accept(packet, sender);
}

// A connected peer needs no answer, as KeepInTouch greets it anyway. Otherwise A broadcasts, B
// answers A alone, A connects and greets B, and B connects in turn.
void Node::AnswerHello(const Packet& hello, const Endpoint& sender) {
  const auto known = peers.find(hello.from_session());
  if (known != peers.end() && known->second.connected) return;
  if (IsWanted(hello)) Greet(hello.from_session(), sender);
}

void Node::Accept(const Packet& packet, const Endpoint& sender) {
  if (!peers.contains(packet.from_session()) && !IsWanted(packet)) return;
  Peer& peer = peers[packet.from_session()];
  // UDP may repeat or reorder packets, and this drops the repeated and the overtaken ones. Gaps
  // are normal, since the sender counts its packets to all peers together.
  if (packet.counter() <= peer.lastCounter) return;
  peer.lastCounter = packet.counter();
  peer.lastHeard = Clock::Now();

  if (packet.has_goodbye()) {
    SetConnected(peer, false);
  } else if (peer.connected) {
    if (packet.has_fragment()) Assemble(peer, packet);
  } else if (packet.has_greeting()) {
    peer.session = packet.from_session();
    peer.id = packet.greeting().peer_id();
    peer.protocol = packet.greeting().protocol();
    peer.endpoint = sender;
    // A node that started anew replaces its old session, whose loss must not be reported after the new one is found.
    for (Peer& other : peers | std::views::values) {
      if (other.id == peer.id) SetConnected(other, false);
    }
    Greet(peer.session, sender);
    SetConnected(peer, true);
  }
}

void Node::Assemble(Peer& peer, const Packet& packet) {
  const auto& fragment = packet.fragment();
  if (fragment.total_size() > kLargestFrameBytes || !Carries(config.p2p_protocol(), fragment.kind())) return;
  if (std::exchange(peer.frame, fragment.frame()) != fragment.frame()) peer.pieces.clear();
  // Fragments must follow each other without a gap. If the one at 60000 is lost, the one at 120000
  // finds only 60000 bytes gathered and is refused, so the frame never completes.
  if (fragment.offset() != peer.pieces.size() || fragment.offset() + fragment.data().size() > fragment.total_size())
    return;
  peer.pieces += fragment.data();
  if (peer.pieces.size() == fragment.total_size()) onFrame(fragment.kind(), AsBytes(peer.pieces));
}

bool Node::IsWanted(const Packet& packet) const {
  if (!packet.has_greeting()) return false;
  const auto shares = [&](int kind) {
    return Carries(config.p2p_protocol(), kind) && Carries(packet.greeting().protocol(), kind);
  };
  // One kind stands for data and one for video. A DATA node and a VIDEO node share neither, so
  // they ignore each other.
  return (shares(Wire::ENTITY_VALUES) || shares(Wire::VIDEO_BUFFER)) &&
         std::ranges::count(config.exclude_dial_peers(), packet.greeting().peer_id()) == 0;
}

void Node::SetConnected(Peer& peer, bool connected) {
  // Callers need not check the state first: only a change gets past here and is reported.
  if (std::exchange(peer.connected, connected) == connected) return;
  // clear() would keep the capacity, up to a whole frame for each lost peer that stays in the map.
  std::string().swap(peer.pieces);
  const std::string address = peer.endpoint.address.ToString();
  Wire::PeerInfo info;
  info.mutable_peer_id()->set_id(peer.id);
  info.set_state(connected ? Wire::CONNECT : Wire::DISCONNECT);
  info.set_multiaddr(fmt::format("/ip4/{}/udp/{}", address, peer.endpoint.port));
  info.set_ip4_addr(address);
  onFrame(Wire::PEER_INFO, AsBytes(info.SerializeAsString()));
}

void Node::Greet(std::uint64_t toSession, const Endpoint& target) {
  Packet packet;
  packet.mutable_greeting()->set_peer_id(peerId);
  packet.mutable_greeting()->set_protocol(config.p2p_protocol());
  Send(packet, toSession, target);
}

void Node::Send(Packet& packet, std::uint64_t toSession, const Endpoint& target) {
  packet.set_from_session(session);
  packet.set_to_session(toSession);
  packet.set_counter(++counter);
  try {
    socket.SendTo(target, cipher.Seal(packet.SerializeAsString()));
    sendFailing = false;
  } catch (const SocketError& failure) {
    // Only the first failure in a row is logged; a successful send arms the warning again.
    if (!std::exchange(sendFailing, true)) log(LogLevel::Warning, failure.what());
  }
}

}  // namespace Corvendale::P2p
