/*
 * Turns a Parrot drone's session description into a VehicleDescription, and the bytes of a header
 * extension into vehicle telemetry. There are two formats: a record of fixed-point numbers at
 * fixed offsets, read through FixedPoint, and a protobuf message padded with zeros, read through
 * ParsePadded. Both decoders check their input before they touch the envelope, and both return
 * early, with the fields set so far, when there is no usable position.
 */
#include "links/parrot/metadata.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>

#include "core/tools/md5_tool.h"
#include "core/tools/strings.h"
#include "core/wire/messages.h"
#include "proto/envelope.pb.h"
#include "proto/links/vmeta.pb.h"

namespace Corvendale::Links {
namespace {

constexpr std::size_t kProxyShiftBytes = 2;
constexpr std::size_t kLinePrefixLength = 2;  // "a=" or "s="

using Attributes = std::map<std::string_view, std::string_view>;

// "a=name:value"
void AddAttribute(Attributes& attributes, std::string_view text) {
  // A piece without a colon is ignored, and emplace keeps the first value of a repeated name.
  const auto parts = Split(text.substr(std::min(kLinePrefixLength, text.size())), ':');
  if (parts.size() > 1) attributes.emplace(parts[0], parts[1]);
}

// The views point into `sdp` and must not outlive it. A session line carries several attributes
// separated by semicolons and ends the search; otherwise each attribute has a line of its own.
Attributes ReadAttributes(std::string_view sdp) {
  Attributes attributes;
  while (!sdp.empty()) {
    const std::string_view line = sdp.substr(0, sdp.find_first_of("\r\n"));
    sdp.remove_prefix(std::min(line.size() + 1, sdp.size()));
    if (line.starts_with("s=a=X-com-parrot")) {
      for (const auto piece : Split(line.substr(kLinePrefixLength), ';')) AddAttribute(attributes, piece);
      break;
    }
    if (line.starts_with("a=X-com-parrot")) AddAttribute(attributes, line);
  }
  return attributes;
}

// From the drone's attitude; a quaternion of no length gives none.
void SetHeading(Wire::VehicleTelemetry& telemetry, float w, float x, float y, float z) {
  constexpr float kDegreesPerRadian = 180 / std::numbers::pi_v<float>;
  // Dividing by the squared length admits a quaternion of any length but zero, where 0 / 0 gives
  // NaN and the heading stays unset. With w = z = 1 and x = y = 0 the squared length is 2, and
  // atan2(2 * 1 / 2, 1 - 2 * 1 / 2) = atan2(1, 0) is 90 degrees.
  const float squaredLength = w * w + x * x + y * y + z * z;
  const float radians = std::atan2(2 * (w * z + x * y) / squaredLength, 1 - 2 * (y * y + z * z) / squaredLength);
  if (std::isfinite(radians)) telemetry.set_heading_deg(radians * kDegreesPerRadian);
}

// A signed big-endian fixed-point number in the version 3 record.
struct FixedPoint {
  // The first byte is made signed and the others are appended as base-256 digits. FF 80 with 8
  // fraction bits gives -1, then -1 * 256 + 128 = -128, and -128 / 256 = -0.5.
  float In(ByteView record) const {
    // The leading byte carries the sign.
    std::int64_t value = record[offset] < 0x80 ? record[offset] : record[offset] - 0x100;
    for (const std::uint8_t byte : record.subspan(offset + 1, size - 1)) value = value * 256 + byte;
    return std::ldexp(static_cast<float>(value), -fractionBits);
  }

  std::size_t offset;
  std::size_t size;
  int fractionBits;
};

constexpr std::size_t kRecordBytes = 68;
// Each entry is offset, size in bytes and fraction bits. It must end within kRecordBytes, the only
// length that is checked before reading.
constexpr FixedPoint kGroundDistance{0, 4, 16}, kLatitude{4, 4, 22}, kLongitude{8, 4, 22};
constexpr FixedPoint kNorthSpeed{16, 2, 8}, kEastSpeed{18, 2, 8}, kDownSpeed{20, 2, 8}, kAirSpeed{22, 2, 8};
constexpr FixedPoint kDroneW{24, 2, 14}, kDroneX{26, 2, 14}, kDroneY{28, 2, 14}, kDroneZ{30, 2, 14};
constexpr std::size_t kSatelliteCountOffset = 15;
constexpr std::size_t kBatteryPercentageOffset = 65;
constexpr float kNoGroundDistance = 3.5F;  // metres: what the drone sends in place of a measurement

// Zeros fill the extension to whole words, but the message may end in zeros of its own.
vmeta::TimedMetadata ParsePadded(ByteView padded) {
  constexpr std::size_t kMostOwnZeros = 8;
  // For input of zeros only, npos + 1 wraps to 0. A message of 10 bytes that ends in one zero,
  // padded to 12, gives 9 here; the loop tries 9 bytes and, if they do not parse, 10.
  const std::size_t shortest = AsText(padded).find_last_not_of('\0') + 1;
  vmeta::TimedMetadata metadata;
  for (std::size_t size = shortest; size <= std::min(padded.size(), shortest + kMostOwnZeros); ++size) {
    if (ParseMessage(padded.first(size), metadata)) return metadata;
  }
  throw std::runtime_error("The metadata does not decode");
}

void SetFlying(Wire::VehicleTelemetry& telemetry, bool flying) {
  telemetry.set_is_flying(flying);
  telemetry.set_is_armed(flying);
}

}  // namespace

std::optional<VehicleDescription> ParseParrotSession(std::string_view sdp, bool proxied) {
  const Attributes attributes = ReadAttributes(sdp);
  const auto model = attributes.find("X-com-parrot-model");
  const auto modelId = attributes.find("X-com-parrot-model-id");
  const auto serial = attributes.find("X-com-parrot-serial");
  if (model == attributes.end() || modelId == attributes.end() || serial == attributes.end()) return std::nullopt;
  // Behind a proxy the id comes from a constant text, so it does not vary with the drone's model;
  // otherwise it follows from the model id.
  return VehicleDescription{
      Md5Tool::UuidFrom(fmt::format("ParrotId.Drone{}", proxied ? "Parrot Drone" : modelId->second)),
      std::string(model->second), std::string(modelId->second), std::string(serial->second)};
}

void DecodeParrotV3Record(ByteView extension, bool proxied, DataEnvelope& envelope) {
  const std::size_t offset = proxied ? kProxyShiftBytes : 0;
  // A proxied record needs 2 + 68 = 70 bytes; without this check the fixed offsets would read past
  // the end.
  if (extension.size() < offset + kRecordBytes) throw std::runtime_error("The record is too short");
  const ByteView record = extension.subspan(offset);
  auto& telemetry = *envelope.mutable_vehicle_telemetry();
  telemetry.set_battery_level(FractionFromPercent(record[kBatteryPercentageOffset]));
  telemetry.set_satellite_count(record[kSatelliteCountOffset]);
  SetHeading(telemetry, kDroneW.In(record), kDroneX.In(record), kDroneY.In(record), kDroneZ.In(record));

  const float latitude = kLatitude.In(record);
  const float longitude = kLongitude.In(record);
  // Four bytes with 22 fraction bits reach from -512 to just under 512, so values off the globe
  // can occur. Battery, satellite count and heading then stand, while position, flight state,
  // speeds and heights stay unset.
  if (std::abs(latitude) >= 90 || std::abs(longitude) >= 180) return;
  telemetry.set_latitude(latitude);
  telemetry.set_longitude(longitude);
  SetFlying(telemetry, true);
  telemetry.set_speed(kAirSpeed.In(record));
  telemetry.set_velocity_x(kNorthSpeed.In(record));
  telemetry.set_velocity_y(kEastSpeed.In(record));
  telemetry.set_velocity_z(kDownSpeed.In(record));
  // Comparing floats exactly works here because 3.5 is 229376 / 65536, which both the record and a
  // float hold without rounding.
  if (const float groundDistance = kGroundDistance.In(record); groundDistance != kNoGroundDistance) {
    telemetry.set_altitude_agl(groundDistance);
    telemetry.set_ultrasonic_height(groundDistance);
  }
}

void DecodeParrotTimedMetadata(ByteView extension, bool proxied, DataEnvelope& envelope) {
  constexpr std::size_t kHeaderBytes = 4;
  const std::size_t offset = kHeaderBytes + (proxied ? kProxyShiftBytes : 0);
  if (extension.size() < offset) throw std::runtime_error("The metadata is too short");
  const vmeta::TimedMetadata metadata = ParsePadded(extension.subspan(offset));
  const vmeta::DroneMetadata& drone = metadata.drone();
  if (!drone.has_quat() || !drone.has_speed()) throw std::runtime_error("The metadata lacks attitude or speed");

  auto& telemetry = *envelope.mutable_vehicle_telemetry();
  SetHeading(telemetry, drone.quat().w(), drone.quat().x(), drone.quat().y(), drone.quat().z());
  telemetry.set_battery_level(FractionFromPercent(drone.battery_percentage()));
  telemetry.set_velocity_x(drone.speed().north());
  telemetry.set_velocity_y(drone.speed().east());
  telemetry.set_velocity_z(drone.speed().down());

  if (!drone.has_location()) return;
  telemetry.set_latitude(drone.location().latitude());
  telemetry.set_longitude(drone.location().longitude());
  telemetry.set_altitude_wgs84(drone.location().altitude_wgs84ellipsoid());
  telemetry.set_satellite_count(static_cast<int>(drone.location().sv_count()));
  telemetry.set_ultrasonic_height(static_cast<float>(drone.ground_distance()));
  if (drone.has_position()) {
    // Down is positive towards the ground, so a value of -12 gives a height of 12.
    telemetry.set_altitude_agl(-drone.position().down());
  } else {
    if (drone.has_local_position()) telemetry.set_altitude_agl(-drone.local_position().z());
    SetFlying(telemetry, drone.has_local_position());
  }
}

}  // namespace Corvendale::Links
