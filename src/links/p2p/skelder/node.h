#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/async/clock.h"
#include "core/logging/logger.h"
#include "core/net/udp_socket.h"
#include "links/p2p/skelder/keys.h"
#include "proto/links/config.pb.h"

namespace corvendale::proto::skelder {
class Packet;
}

namespace Corvendale::P2p {

using corvendale::proto::skelder::P2pConfig;
using corvendale::proto::skelder::Packet;

// A running member of a peer-to-peer group on the local network. It finds the other members by broadcast and exchanges
// data frames with them, unreliably: a frame arrives whole and once, or not at all. See skelder_packet.proto.
class Node {
 public:
  static constexpr std::uint16_t kHelloPort = 50030;
  static constexpr std::size_t kLargestFrameBytes = 8 * 1024 * 1024;

  // Both are called on the node's threads, one at a time; they must not throw or call the node. Peers that come and go
  // arrive as frames of the kind PEER_INFO.
  using FrameCallback = std::function<void(int kind, ByteView payload)>;
  using LogCallback = std::function<void(LogLevel level, std::string_view text)>;

  // Throws std::invalid_argument for a bad key pair or an empty group secret, SocketError if a port cannot be had.
  Node(P2pConfig config, FrameCallback onFrame, LogCallback log);
  // Says goodbye to the peers.
  ~Node();

  // Any thread. Sends a frame of a DataFrameKind to every connected peer whose protocol carries that kind.
  void Publish(int kind, ByteView payload);

 private:
  // A session of another node. It is remembered after its loss, so that its old packets stay refused.
  struct Peer {
    std::uint64_t session = 0;
    std::string id;
    P2pConfig::P2pProtocol protocol{};
    Endpoint endpoint;
    bool connected = false;
    Instant lastHeard;
    std::uint64_t lastCounter = 0;
    std::uint64_t frame = 0;  // the one being put together in `pieces`
    std::string pieces;
  };

  void KeepInTouch(const std::stop_token& stop);
  void Receive(ByteView datagram, const Endpoint& sender);
  void AnswerHello(const Packet& hello, const Endpoint& sender);
  void Accept(const Packet& packet, const Endpoint& sender);
  void Assemble(Peer& peer, const Packet& packet);
  bool IsWanted(const Packet& packet) const;
  void SetConnected(Peer& peer, bool connected);
  void Greet(std::uint64_t toSession, const Endpoint& target);
  void Send(Packet& packet, std::uint64_t toSession, const Endpoint& target);

  const P2pConfig config;
  const std::string peerId;
  const FrameCallback onFrame;
  const LogCallback log;
  const GroupCipher cipher;
  const std::uint64_t session = NewSession();

  std::mutex mutex;                     // guards the next three, and is held during callbacks
  std::map<std::uint64_t, Peer> peers;  // by session
  std::uint64_t counter = 0;
  bool sendFailing = false;

  UdpSocket socket;
  UdpSocket helloSocket;
  std::jthread ticker;
};

}  // namespace Corvendale::P2p
