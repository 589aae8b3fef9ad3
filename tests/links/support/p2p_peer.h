#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "links/p2p/skelder/node.h"
#include "proto/data_frame.pb.h"

namespace Corvendale::Testing {

// A member of a peer-to-peer group, such as a drone: publishes frames and keeps those it receives.
class P2pPeer {
 public:
  using Config = P2p::P2pConfig;

  // With a fresh key pair.
  static Config ConfigOf(const std::string& groupSecret, Config::P2pProtocol protocol = Config::DATA_AND_VIDEO) {
    Config config;
    config.set_peer_secret(P2p::CreateKeypair());
    config.set_group_secret(groupSecret);
    config.set_p2p_protocol(protocol);
    return config;
  }

  explicit P2pPeer(Config config)
      : node(
            std::move(config),
            [this](int kind, ByteView payload) {
              const std::scoped_lock lock(mutex);
              frames.emplace_back(kind, AsText(payload));
            },
            [](LogLevel, std::string_view) {}) {}

  // Reaches the peers that are connected by now.
  void Publish(int kind, std::string_view payload) { node.Publish(kind, AsBytes(payload)); }

  std::vector<std::string> Received(int kind) const {
    const std::scoped_lock lock(mutex);
    std::vector<std::string> payloads;
    for (const auto& [frameKind, payload] : frames) {
      if (frameKind == kind) payloads.push_back(payload);
    }
    return payloads;
  }

 private:
  mutable std::mutex mutex;
  std::vector<std::pair<int, std::string>> frames;  // guarded by mutex
  P2p::Node node;
};

}  // namespace Corvendale::Testing
