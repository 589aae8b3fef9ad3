#include "links/mavlink/converter.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ranges>

#include "core/net/url.h"
#include "core/tools/md5_tool.h"
#include "core/tools/numbers.h"
#include "links/vehicle.h"
#include "proto/envelope.pb.h"

namespace Corvendale::Links {

using Mavlink::kUnitsPerDegree;
using Mavlink::Message;
using Mavlink::MessageId;

struct MavlinkConverter::Conversion {
  template <class Payload>
  Payload& Stamped(Payload* payload) const {
    return Stamp(payload, vehicleId, timestamp);
  }
  Wire::VehicleTelemetry& Telemetry() const { return Stamped(envelope.mutable_vehicle_telemetry()); }

  // MAVLink sends NaN for a value that it does not know.
  void SetIfKnown(void (Wire::VehicleTelemetry::*set)(double), double value) const {
    if (std::isfinite(value)) (Telemetry().*set)(value);
  }

  void SetSatellites(std::uint8_t count) const {
    if (count != Mavlink::Gps::kSatellitesUnknown) Telemetry().set_satellite_count(count);
  }

  const Message& message;
  const Uuid& vehicleId;
  std::uint64_t timestamp;
  DataEnvelope& envelope;
};

std::optional<float> BatteryMovingAverager::TryCalculateMovingAverage(std::uint16_t millivolts) {
  constexpr float kMillivoltsPerVolt = 1000;
  constexpr float kEmptyVolts = 21;
  constexpr float kLevelPerVolt = 0.25F;
  std::shift_left(levels.begin(), levels.end(), 1);
  levels.back() = (millivolts / kMillivoltsPerVolt - kEmptyVolts) * kLevelPerVolt;
  if (positionsToFill > 0) {
    --positionsToFill;
    return std::nullopt;
  }
  return std::accumulate(levels.begin(), levels.end(), 0.0F) / kWindow;
}

MavlinkConverter::MavlinkConverter(const MavlinkFamily& family)
    : family(family), log(std::string(family.logCategory)), vehicleId(Md5Tool::UuidFrom(family.droneSeed)) {}

bool MavlinkConverter::TryConvertMavlinkToProtobuf(const Message& message, std::uint64_t timestamp,
                                                   DataEnvelope& envelope) {
  const Conversion conversion{message, vehicleId, timestamp, envelope};
  switch (message.id) {
    case MessageId::Heartbeat:
      if (message.sender == kMavlinkDrone) ConvertHeartbeat(conversion);
      return true;
    case MessageId::MissionCount:
      BeginMission(conversion);
      return true;
    case MessageId::MissionItemInt:
      return AddMissionItem(conversion);
    case MessageId::CameraCaptureStatus:
    case MessageId::CameraImageCaptured:
      return ConvertCamera(conversion);
    case MessageId::VideoStreamInformation:
      log.Info("VIDEO STREAM URI: {}", MaskUrlSecrets(message.Text(Mavlink::VideoStreamInformation::kUri)));
      return true;
    case MessageId::BatteryInfo:
      if (family.logsBatteryInfo) LogBatteryInfo(message);
      return true;
    case MessageId::ComponentInformationBasic:
      reportedId = message.Text(Mavlink::ComponentInformationBasic::kSerialNumber);
      log.Info("Basic component info received");
      return true;
    case MessageId::AutopilotVersion:
    case MessageId::OpenDroneIdBasicId:
      if (family.logsIdentity) ReadIdentity(message);
      return false;
    default:
      return message.sender.sysid == kMavlinkDrone.sysid && ConvertDroneState(conversion);
  }
}

bool MavlinkConverter::ConvertDroneState(const Conversion& conversion) {
  using Telemetry = Wire::VehicleTelemetry;
  const Message& message = conversion.message;
  switch (message.id) {
    case MessageId::GpsRawInt:
      conversion.SetSatellites(message[Mavlink::Gps::kRawIntSatellitesVisible]);
      return true;
    case MessageId::GpsStatus:
      conversion.SetSatellites(message[Mavlink::Gps::kStatusSatellitesVisible]);
      return true;
    case MessageId::Attitude:
      conversion.SetIfKnown(&Telemetry::set_pitch_deg, RadToDeg(message[Mavlink::Attitude::kPitch]));
      conversion.SetIfKnown(&Telemetry::set_heading_deg, RadToDeg(message[Mavlink::Attitude::kYaw]));
      conversion.SetIfKnown(&Telemetry::set_roll_deg, RadToDeg(message[Mavlink::Attitude::kRoll]));
      return true;
    case MessageId::GlobalPositionInt:
      ConvertPosition(conversion);
      return true;
    case MessageId::HighresImu:
      conversion.SetIfKnown(&Telemetry::set_altitude_wgs84, message[Mavlink::HighresImu::kPressureAlt]);
      return true;
    case MessageId::Altitude:
      conversion.SetIfKnown(&Telemetry::set_altitude_wgs84, message[Mavlink::Altitude::kAmsl]);
      conversion.SetIfKnown(&Telemetry::set_altitude_agl, message[Mavlink::Altitude::kRelative]);
      return true;
    case MessageId::BatteryStatus:
      ConvertBattery(conversion);
      return true;
    case MessageId::HomePosition:
      conversion.Telemetry().set_home_latitude(message[Mavlink::HomePosition::kLatitude] / kUnitsPerDegree);
      conversion.Telemetry().set_home_longitude(message[Mavlink::HomePosition::kLongitude] / kUnitsPerDegree);
      return true;
    default:
      return false;
  }
}

void MavlinkConverter::ConvertHeartbeat(const Conversion& conversion) {
  flying = conversion.message[Mavlink::Heartbeat::kSystemStatus] == Mavlink::Heartbeat::kStateActive;
  auto& telemetry = conversion.Telemetry();
  telemetry.set_is_armed(flying);
  telemetry.set_is_flying(flying);
}

void MavlinkConverter::ConvertPosition(const Conversion& conversion) const {
  using namespace Mavlink::GlobalPositionInt;
  constexpr double kMetresPerMillimetre = 0.001;
  constexpr double kMetresPerCentimetre = 0.01;
  const Message& position = conversion.message;
  auto& telemetry = conversion.Telemetry();
  telemetry.set_latitude(position[kLat] / kUnitsPerDegree);
  telemetry.set_longitude(position[kLon] / kUnitsPerDegree);
  telemetry.set_altitude_agl(position[kRelativeAlt] * kMetresPerMillimetre);
  telemetry.set_altitude_wgs84(position[kAlt] * kMetresPerMillimetre);
  if (family.velocityOnlyInFlight && !flying) return;
  telemetry.set_velocity_x(position[kVx] * kMetresPerCentimetre);
  telemetry.set_velocity_y(position[kVy] * kMetresPerCentimetre);
  telemetry.set_velocity_z(position[kVz] * kMetresPerCentimetre);
}

void MavlinkConverter::ConvertBattery(const Conversion& conversion) {
  using namespace Mavlink::BatteryStatus;
  const Message& status = conversion.message;
  std::optional<float> level;
  if (!family.batteryFromVoltage) {
    if (status[kRemaining] >= 0) level = FractionFromPercent(status[kRemaining]);
  } else if (status[kFirstVoltage] != kVoltageUnknown) {
    level = batteryAverager.TryCalculateMovingAverage(status[kFirstVoltage]);
  }
  if (level) conversion.Telemetry().set_battery_level(*level);
}

bool MavlinkConverter::ConvertCamera(const Conversion& conversion) const {
  using namespace Mavlink::CameraCaptureStatus;
  if (!family.readsCameraMessages) return false;
  const Message& message = conversion.message;
  const bool shooting = message.id == MessageId::CameraImageCaptured || message[kVideoStatus] == kCaptureInProgress;
  conversion.Stamped(conversion.envelope.mutable_camera()).set_is_shooting_photo(shooting);
  return true;
}

void MavlinkConverter::BeginMission(const Conversion& conversion) {
  const std::size_t count = conversion.message[Mavlink::MissionCount::kCount];
  log.Info("Mission count: {}", count);
  if (count == 0) return;
  currentMission = Mission{Md5Tool::UuidFrom(fmt::format("{}{}", family.missionSeed, conversion.timestamp)), count};
  auto& mission = conversion.Stamped(conversion.envelope.mutable_mission());
  SetId(mission, currentMission->id);
  mission.set_state(Wire::Mission::READY_TO_RUN);
}

bool MavlinkConverter::AddMissionItem(const Conversion& conversion) {
  using namespace Mavlink::MissionItemInt;
  const Message& item = conversion.message;
  LogMissionItem(item);
  if (!currentMission) return false;
  if (item[kSeq] < currentMission->count) {
    const MissionItem stored{item[kFrame], item[kX] / kUnitsPerDegree, item[kY] / kUnitsPerDegree, item[kZ]};
    const bool repeated = !currentMission->items.insert_or_assign(item[kSeq], stored).second;
    if (repeated) return true;
  }
  if (currentMission->items.size() == currentMission->count) ConvertMissionPoints(conversion, *currentMission);
  return true;
}

void MavlinkConverter::ConvertMissionPoints(const Conversion& conversion, const Mission& mission) const {
  using namespace Mavlink::MissionItemInt;
  auto& points = conversion.Stamped(conversion.envelope.mutable_mission_points());
  points.set_mission_id_hi(mission.id.MostSignificantBits);
  points.set_mission_id_lo(mission.id.LeastSignificantBits);
  points.set_partcount(1);
  for (const MissionItem& item : mission.items | std::views::values) {
    if (item.frame == kFrameGlobalRelativeAltInt) {
      auto& point = *points.add_points();
      point.set_latitude(item.latitude);
      point.set_longitude(item.longitude);
      if (std::isfinite(item.altitude)) point.set_altitudeagl(item.altitude);
    } else if (item.frame != kFrameMission) {
      log.Warning("Waypoints given in unsupported coordinate frame: {}", Mavlink::FrameName(item.frame));
    }
  }
}

void MavlinkConverter::LogMissionItem(const Message& item) const {
  using namespace Mavlink::MissionItemInt;
  if (family.logsMissionItemKind) {
    log.Info("Mission item int: {}, {} - {} - {},{},{}", item[kSeq], Mavlink::FrameName(item[kFrame]),
             Mavlink::CommandName(item[kCommand]), item[kX], item[kY], item[kZ]);
  } else {
    log.Info("Mission item int: {} - {},{},{}", item[kSeq], item[kX], item[kY], item[kZ]);
  }
}

void MavlinkConverter::LogBatteryInfo(const Message& info) const {
  using namespace Mavlink::BatteryInfo;
  log.Info("BATTERY INFO {} {} {} {}", info[kChargingMinimumVoltage], info[kChargingMaximumVoltage],
           info[kDischargeMinimumVoltage], info[kStateOfHealth]);
}

void MavlinkConverter::ReadIdentity(const Message& message) {
  using namespace Mavlink::AutopilotVersion;
  using namespace Mavlink::OpenDroneIdBasicId;
  if (message.id == MessageId::AutopilotVersion) {
    log.Info("Autopilot vendor {}, product {}, uid {}, uid2 [{}]", message[kVendorId], message[kProductId],
             message[kUid], fmt::join(message[kUid2], ", "));
  } else {
    reportedId = message.Text(kUasId);
    log.Info("ODID ID type {}: {}", Mavlink::OpenDroneIdTypeName(message[kIdType]), reportedId);
  }
}

}  // namespace Corvendale::Links
