#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/udp_peer.h"

namespace Corvendale::Testing {

// A ground relay on this machine, at the standard ports: it answers discovery beacons and keeps the signals it is sent.
class DiscoveryPeer {
 public:
  static constexpr std::uint16_t kBeaconPort = 50020;
  static constexpr std::uint16_t kAnswerPort = 50021;
  static constexpr std::uint16_t kHeadsetSignalPort = 50004;
  static constexpr std::uint16_t kSignalPort = 50005;

  // `type` names the drone it serves, such as "mavic2".
  explicit DiscoveryPeer(std::string_view type);

  void SetAnswering(bool on) { answering = on; }
  void SendDisconnect() { signals.Send(kAnswerPort, "disconnect:peer-id:relay"); }
  void SendSignal(std::string_view encoded) { signals.Send(kHeadsetSignalPort, encoded); }

  int Beacons() const { return beacons; }
  int Disconnects() const { return disconnects; }
  // Each an encoded Signal.
  std::vector<std::string> Signals() const { return signals.Received(); }

 private:
  std::atomic<bool> answering = true;
  std::atomic<int> beacons = 0;
  std::atomic<int> disconnects = 0;
  UdpPeer signals{kSignalPort};
  UdpSocket discovery{kBeaconPort};
};

}  // namespace Corvendale::Testing
