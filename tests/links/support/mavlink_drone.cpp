#include "tests/links/support/mavlink_drone.h"

#include <cmath>

#include "core/tools/numbers.h"
#include "tests/links/support/repeater.h"

namespace Corvendale::Testing {
namespace {

using namespace Links::Mavlink;

Message FromAutopilot(MessageId id) { return {id, MavlinkDrone::kAutopilot}; }
std::int32_t Coordinate(double degrees) { return std::lround(degrees * kUnitsPerDegree); }
float Radians(double degrees) { return static_cast<float>(DegToRad(std::remainder(degrees, 360))); }

}  // namespace

Message MissionItem(std::uint16_t seq, const MavlinkDrone::Waypoint& waypoint) {
  using namespace MissionItemInt;
  constexpr std::uint16_t kNavigateToWaypoint = 16;
  return FromAutopilot(MessageId::MissionItemInt)
      .Set(kSeq, seq)
      .Set(kCommand, kNavigateToWaypoint)
      .Set(kFrame, kFrameGlobalRelativeAltInt)
      .Set(kX, Coordinate(waypoint.latitude))
      .Set(kY, Coordinate(waypoint.longitude))
      .Set(kZ, waypoint.altitudeAgl);
}

void MavlinkDrone::Fly(const State& next) {
  const std::scoped_lock lock(mutex);
  state = next;
  if (sender.joinable()) return;
  sender = Repeat(100ms, [this] {
    const std::scoped_lock sending(mutex);
    SendControllerHeartbeat();
    SendDroneHeartbeat(state.flying);
    SendState(state);
  });
}

void MavlinkDrone::SendControllerHeartbeat() { Send({MessageId::Heartbeat, kController}); }

void MavlinkDrone::SendDroneHeartbeat(bool flying) {
  using namespace Heartbeat;
  Send(FromAutopilot(MessageId::Heartbeat).Set(kSystemStatus, flying ? kStateActive : kStateStandby));
}

void MavlinkDrone::SendState(const State& now) {
  Send(FromAutopilot(MessageId::GlobalPositionInt)
           .Set(GlobalPositionInt::kLat, Coordinate(now.latitude))
           .Set(GlobalPositionInt::kLon, Coordinate(now.longitude))
           .Set(GlobalPositionInt::kAlt, std::lround((now.groundElevation + now.altitudeAgl) * 1000))
           .Set(GlobalPositionInt::kRelativeAlt, std::lround(now.altitudeAgl * 1000))
           .Set(GlobalPositionInt::kVx, std::lround(now.north * 100))
           .Set(GlobalPositionInt::kVy, std::lround(now.east * 100))
           .Set(GlobalPositionInt::kVz, std::lround(now.down * 100)));
  Send(FromAutopilot(MessageId::Attitude)
           .Set(Attitude::kYaw, Radians(now.heading))
           .Set(Attitude::kPitch, Radians(now.pitch))
           .Set(Attitude::kRoll, Radians(now.roll)));
  Send(FromAutopilot(MessageId::GpsRawInt).Set(Gps::kRawIntSatellitesVisible, now.satellites));
  Send(FromAutopilot(MessageId::BatteryStatus)
           .Set(BatteryStatus::kRemaining, std::lround(now.battery * 100))
           .Set(BatteryStatus::kFirstVoltage, std::lround(21000 + now.battery * 4000)));
  Send(FromAutopilot(MessageId::HomePosition)
           .Set(HomePosition::kLatitude, Coordinate(now.homeLatitude))
           .Set(HomePosition::kLongitude, Coordinate(now.homeLongitude)));
}

void MavlinkDrone::SendMission(const std::vector<Waypoint>& waypoints) {
  Send(FromAutopilot(MessageId::MissionCount).Set(MissionCount::kCount, waypoints.size()));
  for (std::uint16_t seq = 0; seq < waypoints.size(); ++seq) Send(MissionItem(seq, waypoints[seq]));
}

void MavlinkDrone::SendStreamUrl(std::string_view url) {
  Send(FromAutopilot(MessageId::VideoStreamInformation).Set(VideoStreamInformation::kUri, url));
}

void MavlinkDrone::Send(const Message& message) { peer.Send(port, EncodeFrame(message, Version::Two, sequence++)); }

}  // namespace Corvendale::Testing
