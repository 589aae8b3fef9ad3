#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "links/mavlink/frame.h"
#include "tests/support/udp_peer.h"

namespace Corvendale::Testing {

// A simulated drone and its controller, speaking MAVLink from this machine to one family's port.
//
//   MavlinkDrone drone(Links::kDeltaQuad.localPort);
//   drone.Fly({.latitude = 60.2, .altitudeAgl = 35});
class MavlinkDrone {
 public:
  static constexpr Links::Mavlink::Address kController{255, 190};
  static constexpr Links::Mavlink::Address kAutopilot{1, 1};

  // Degrees, metres and metres per second.
  struct State {
    double latitude = 60.17;
    double longitude = 24.94;
    double altitudeAgl = 50;
    double groundElevation = 20;
    double homeLatitude = 60.17;
    double homeLongitude = 24.94;
    double heading = 0;
    double pitch = 0;
    double roll = 0;
    double north = 0;
    double east = 0;
    double down = 0;
    double battery = 0.8;  // 0 to 1, sent both as an estimate and as a voltage
    int satellites = 14;
    bool flying = true;
  };

  struct Waypoint {
    double latitude;
    double longitude;
    float altitudeAgl;
  };

  explicit MavlinkDrone(std::uint16_t port) : port(port) {}

  // From now on sends both heartbeats and this state ten times a second. Call it again to move the drone.
  void Fly(const State& next);
  void FallSilent() { sender = {}; }

  void SendControllerHeartbeat();
  void SendDroneHeartbeat(bool flying = true);
  // Position, attitude, satellites, battery and home, in this order.
  void SendState(const State& now);
  // These two are heard only once the drone has been found.
  void SendMission(const std::vector<Waypoint>& waypoints);
  void SendStreamUrl(std::string_view url);
  void Send(const Links::Mavlink::Message& message);

  // The frames that came back.
  std::vector<std::string> Received() const { return peer.Received(); }

 private:
  const std::uint16_t port;
  std::atomic<std::uint8_t> sequence = 0;
  std::mutex mutex;
  State state;  // guarded by mutex
  UdpPeer peer;
  std::jthread sender;
};

// The autopilot's message for one item of a mission.
Links::Mavlink::Message MissionItem(std::uint16_t seq, const MavlinkDrone::Waypoint& waypoint);

}  // namespace Corvendale::Testing
