/*
 * Translates between protobuf messages and the program's own records. For the time of an envelope,
 * GetTimestamp and SetTimestamp go through WithPayload, which picks the accessors of the payload
 * that is set. ReadTimestamp and WriteTimestamp then settle at compile time whether that payload
 * keeps its time as a Timestamp message or as a plain number. Conversions between Guid and Id pass
 * through Uuid, so the byte order is left to its methods.
 */
#include "core/records/wire_conversions.h"

#include <stdexcept>

#include "core/tools/numbers.h"
#include "proto/envelope.pb.h"
#include "proto/id.pb.h"
#include "proto/motion.pb.h"

namespace Corvendale {
namespace {

constexpr std::int64_t kMillisPerSecond = 1000;
constexpr std::int32_t kNanosPerMilli = 1'000'000;

// Protobuf generates a `mutable_` accessor for a message field but not for an integer one, so its
// presence tells the two kinds of timestamp apart.
template <class Payload>
concept HasTimestampMessage = requires(Payload& payload) {
  payload.mutable_timestamp();
};

// Calls `use(read, change)` with the envelope's two accessors for the payload that it carries.
template <class Use>
auto WithPayload(const DataEnvelope& envelope, Use use) {
  using E = DataEnvelope;
  // The return type is deduced, so `use` must return the same type for every payload. A new kind
  // of payload needs a case here, or it ends in the exception below.
  switch (envelope.data_case()) {
    case E::kVehicle:
      return use(&E::vehicle, &E::mutable_vehicle);
    case E::kVehicleTelemetry:
      return use(&E::vehicle_telemetry, &E::mutable_vehicle_telemetry);
    case E::kRemoteController:
      return use(&E::remote_controller, &E::mutable_remote_controller);
    case E::kGimbal:
      return use(&E::gimbal, &E::mutable_gimbal);
    case E::kCamera:
      return use(&E::camera, &E::mutable_camera);
    case E::kMission:
      return use(&E::mission, &E::mutable_mission);
    case E::kMissionPoints:
      return use(&E::mission_points, &E::mutable_mission_points);
    case E::kSensor:
      return use(&E::sensor, &E::mutable_sensor);
    case E::kSensorMovement:
      return use(&E::sensor_movement, &E::mutable_sensor_movement);
    case E::kSensorMeasurement:
      return use(&E::sensor_measurement, &E::mutable_sensor_measurement);
    case E::kEntityMeta:
      return use(&E::entity_meta, &E::mutable_entity_meta);
    case E::kEntityValues:
      return use(&E::entity_values, &E::mutable_entity_values);
    case E::DATA_NOT_SET:
      break;
  }
  throw std::invalid_argument("Unexpected data case: None");
}

template <class Payload>
std::uint64_t ReadTimestamp(const Payload& payload) {
  if constexpr (HasTimestampMessage<Payload>) {
    // An absent Timestamp reads as zero seconds and nanos, and so gives 0.
    return ToTimestampMillis(payload.timestamp());
  } else {
    return payload.timestamp();
  }
}

template <class Payload>
void WriteTimestamp(Payload& payload, std::uint64_t milliseconds) {
  if constexpr (HasTimestampMessage<Payload>) {
    // The mutable accessor creates the Timestamp if the payload has none yet.
    FromTimestampMillis(*payload.mutable_timestamp(), milliseconds);
  } else {
    payload.set_timestamp(milliseconds);
  }
}

}  // namespace

Uuid ToUuid(const Wire::Id& id) { return {id.hi(), id.lo()}; }

Guid ToGuid(const Wire::Id& id) { return ToUuid(id).ToGuid(); }

Wire::Id ToId(const Uuid& id) {
  Wire::Id message;
  message.set_hi(id.MostSignificantBits);
  message.set_lo(id.LeastSignificantBits);
  return message;
}

Wire::Id ToId(const Guid& guid) { return ToId(Uuid::FromGuid(guid)); }

std::uint64_t ToTimestampMillis(const google::protobuf::Timestamp& timestamp) {
  std::int64_t millis = 0;
  // Both steps are checked, as seconds near the 64-bit limit would overflow once multiplied. The
  // division drops what is below a millisecond: 1 s and 1,500,000 ns give 1001.
  const bool overflows = __builtin_mul_overflow(timestamp.seconds(), kMillisPerSecond, &millis) ||
                         __builtin_add_overflow(millis, timestamp.nanos() / kNanosPerMilli, &millis);
  // The sign is tested on the sum: -1 s and 999,999,999 ns come to -1 and give 0.
  return overflows || millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

void FromTimestampMillis(google::protobuf::Timestamp& timestamp, std::uint64_t milliseconds) {
  timestamp.set_seconds(static_cast<std::int64_t>(milliseconds) / kMillisPerSecond);
  // The remainder is at most 999, so the product stays below one second's nanos and fits 32 bits.
  // 1500 ms become 1 s and 500,000,000 ns.
  timestamp.set_nanos(static_cast<std::int32_t>(milliseconds % kMillisPerSecond) * kNanosPerMilli);
}

std::uint64_t GetTimestamp(const DataEnvelope& envelope) {
  return WithPayload(envelope, [&](auto read, auto) { return ReadTimestamp((envelope.*read)()); });
}

void SetTimestamp(DataEnvelope& envelope, std::uint64_t milliseconds) {
  // Only the accessor of the payload already set is called; in a protobuf oneof, the mutable
  // accessor of another member would clear it.
  WithPayload(envelope, [&](auto, auto change) { WriteTimestamp(*(envelope.*change)(), milliseconds); });
}

Location ToLocation(const Wire::Location& message) { return {message.latitude(), message.longitude()}; }

Attitude ToAttitude(const Wire::Orientation& message) {
  // Only the heading is brought into range; pitch and roll pass unchanged.
  return {DegToDeg360(message.heading_deg()), message.pitch_deg(), message.roll_deg()};
}

Velocity ToVelocity(const Wire::Velocity& message) { return {message.north(), message.east(), message.down()}; }

ObstacleSensorPosition ToLegacyEnum(Wire::DjiObstacleSensorPosition_Enum position) {
  return EnumOrDefault<ObstacleSensorPosition>(position);
}

CameraModeKind ToLegacyEnum(Wire::DjiCameraMode_Enum mode) { return EnumOrDefault<CameraModeKind>(mode); }

}  // namespace Corvendale
