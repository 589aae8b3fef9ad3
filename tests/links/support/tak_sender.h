#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/net/udp_socket.h"

namespace Corvendale::Testing {

// What a simulated drone says of itself in one TAK event.
struct TakDrone {
  std::string uid = "drone-1";
  std::optional<std::string> callsign = "Kite";
  std::optional<unsigned> statusBattery = 85;  // percent
  std::string xmlDetail = R"(<vehicle isFlying="true"/>)";
};

// The detail of a flying drone whose video is at this address.
std::string TakDetailWithVideo(std::string_view url);
// A detail that opens as many elements, one inside the other, as one datagram of the drone can carry: some 21,700.
std::string TakDetailNestedToTheBrim();

// The drone's or the controller's event as one datagram for the TAK group.
std::string TakDroneDatagram(const TakDrone& drone);
std::string TakControllerDatagram();

// Sends a drone's and its controller's events to the TAK multicast group.
class TakSender {
 public:
  // From now on sends both events five times a second.
  void KeepSending(TakDrone drone);
  void FallSilent() { sender = {}; }

  void SendController();
  void SendDrone(const TakDrone& drone = {});
  void SendDatagram(std::string_view datagram);

 private:
  UdpSocket socket{0};
  std::jthread sender;
};

}  // namespace Corvendale::Testing
