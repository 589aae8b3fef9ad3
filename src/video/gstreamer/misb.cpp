/*
 * Finds metadata packets in a block of bytes by their 16-byte key and turns them into serialized
 * Misb0601Value messages. After the key come a length and a run of items, each with a tag, a
 * length and a value. Decode walks the items, and SetItem stores those it knows, mostly through
 * two tables. Without a matching checksum item, the values gathered so far are dropped.
 */
#include "video/gstreamer/misb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/wire/schemas.h"
#include "proto/misb.pb.h"

namespace Corvendale::Video {

namespace {

using Values = Wire::Misb0601Value;

constexpr std::array<std::uint8_t, 16> kKey{0x06, 0x0E, 0x2B, 0x34, 0x02, 0x0B, 0x01, 0x01,
                                            0x0E, 0x01, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00};
constexpr int kBitsPerByte = 8;
constexpr std::uint8_t kContinued = 0x80;  // in the first byte of a length and in every byte of a tag but the last
constexpr std::uint8_t kLowBits = 0x7F;
constexpr std::size_t kLongestNumberBytes = 8;
// Four groups of 7 bits make 28, which fits the 32-bit tag.
constexpr std::size_t kLongestTagBytes = 4;
constexpr std::size_t kChecksumBytes = 2;

enum Tag : std::uint32_t { kChecksum = 1, kTimestamp = 2, kVersion = 65, kAltitudeAgl = 113, kSatellites = 123 };

constexpr std::size_t kLongestTextBytes = 127;

struct TextItem {
  std::uint32_t tag;
  std::string* (Values::*field)();
};

constexpr TextItem kTextItems[] = {
    {3, &Values::mutable_mission_id},           {10, &Values::mutable_platform_designation},
    {11, &Values::mutable_image_source_sensor}, {12, &Values::mutable_image_coordinate_system},
    {59, &Values::mutable_platform_call_sign},
};

// An integer that stands for a range of values. A signed one runs from -max to max, and its lowest means none.
struct ScaledItem {
  std::uint32_t tag;
  std::size_t bytes;
  bool isSigned;
  double min;
  double max;
  void (Values::*set)(double);
};

// Signed rows must have a range symmetric about zero, as SetScaled reads `min` for unsigned rows
// only. An item whose length differs from `bytes` is ignored.
constexpr ScaledItem kScaledItems[] = {
    {5, 2, false, 0, 360, &Values::set_platform_heading_angle},
    {6, 2, true, -20, 20, &Values::set_platform_pitch_angle},
    {7, 2, true, -50, 50, &Values::set_platform_roll_angle},
    {13, 4, true, -90, 90, &Values::set_sensor_latitude},
    {14, 4, true, -180, 180, &Values::set_sensor_longitude},
    {15, 2, false, -900, 19000, &Values::set_sensor_true_altitude},
    {16, 2, false, 0, 180, &Values::set_sensor_horizontal_field_of_view},
    {17, 2, false, 0, 180, &Values::set_sensor_vertical_field_of_view},
    {18, 4, false, 0, 360, &Values::set_sensor_relative_azimuth_angle},
    {19, 4, true, -180, 180, &Values::set_sensor_relative_elevation_angle},
    {20, 4, false, 0, 360, &Values::set_sensor_relative_roll_angle},
    {21, 4, false, 0, 5'000'000, &Values::set_slant_range},
    {23, 4, true, -90, 90, &Values::set_frame_center_latitude},
    {24, 4, true, -180, 180, &Values::set_frame_center_longitude},
    {25, 2, false, -900, 19000, &Values::set_frame_center_elevation},
    {56, 1, false, 0, 255, &Values::set_platform_ground_speed},
    {79, 2, true, -327, 327, &Values::set_sensor_north_velocity},
    {80, 2, true, -327, 327, &Values::set_sensor_east_velocity},
    {82, 4, true, -90, 90, &Values::set_corner_latitude_point_1_full},
    {83, 4, true, -180, 180, &Values::set_corner_longitude_point_1_full},
    {84, 4, true, -90, 90, &Values::set_corner_latitude_point_2_full},
    {85, 4, true, -180, 180, &Values::set_corner_longitude_point_2_full},
    {86, 4, true, -90, 90, &Values::set_corner_latitude_point_3_full},
    {87, 4, true, -180, 180, &Values::set_corner_longitude_point_3_full},
    {88, 4, true, -90, 90, &Values::set_corner_latitude_point_4_full},
    {89, 4, true, -180, 180, &Values::set_corner_longitude_point_4_full},
    {90, 4, true, -90, 90, &Values::set_platform_pitch_angle_full},
    {91, 4, true, -90, 90, &Values::set_platform_roll_angle_full},
};

// The first byte is the highest: 0x01 0x02 gives 258. Beyond 8 bytes the top ones would be shifted
// out, so callers check the size first.
std::uint64_t BigEndian(ByteView bytes) {
  std::uint64_t number = 0;
  for (const std::uint8_t byte : bytes) number = number << kBitsPerByte | byte;
  return number;
}

// These three take from the front of `rest`, and give nothing if it ends too soon.

std::optional<ByteView> Take(ByteView& rest, std::uint64_t count) {
  // Compared before anything is cut, so a length beyond the data leaves `rest` as it was.
  if (count > rest.size()) return std::nullopt;
  return std::exchange(rest, rest.subspan(count)).first(count);
}

// Joins 7 bits from each byte: 0x81 0x00 gives 1 << 7 | 0 = 128. If the fourth byte still has the
// high bit set, there is no tag.
std::optional<std::uint32_t> TakeTag(ByteView& rest) {
  std::uint32_t tag = 0;
  for (std::size_t i = 0; i < kLongestTagBytes; ++i) {
    const auto byte = Take(rest, 1);
    if (!byte) break;
    tag = tag << (kBitsPerByte - 1) | (byte->front() & kLowBits);
    if ((byte->front() & kContinued) == 0) return tag;
  }
  return std::nullopt;
}

// A BER length and that many bytes.
std::optional<ByteView> TakeValue(ByteView& rest) {
  auto length = Take(rest, 1);
  // A first byte below 0x80 is the length itself; otherwise its low bits count the length bytes
  // that follow. 0x81 0x90 thus means 144 bytes.
  if (length && (length->front() & kContinued) != 0) length = Take(rest, length->front() & kLowBits);
  if (!length || length->size() > kLongestNumberBytes) return std::nullopt;
  return Take(rest, BigEndian(*length));
}

// Adds big-endian byte pairs and keeps the low 16 bits: 01 02 03 gives 0x0100 + 0x02 + 0x0300 =
// 0x0402. An odd last byte counts as a high one.
std::uint16_t Checksum(ByteView bytes) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) sum += i % 2 == 0 ? bytes[i] << kBitsPerByte : bytes[i];
  return static_cast<std::uint16_t>(sum);
}

void SetScaled(Values& values, const ScaledItem& item, ByteView bytes) {
  const auto raw = static_cast<double>(BigEndian(bytes));
  const double steps = std::ldexp(1, static_cast<int>(item.bytes) * kBitsPerByte);
  // Spreads 0 to steps - 1 over min to max: with 2 bytes and 0 to 360, raw 32768 gives 32768 * 360
  // / 65535, about 180.003.
  if (!item.isSigned) return (values.*item.set)(item.min + raw * (item.max - item.min) / (steps - 1));
  const double half = steps / 2;
  // Raw values above half are negative in two's complement. With 2 bytes and a max of 20, 0x8001
  // is 32769 - 65536 = -32767 and gives -20, while 0x8000 leaves the field unset.
  if (raw != half) (values.*item.set)((raw < half ? raw : raw - steps) * item.max / (half - 1));
}

// Any length; the more bytes, the finer the steps.
double AltitudeAgl(ByteView bytes) {
  constexpr int kWholeBits = 17;
  constexpr double kLowestMetres = -900;
  // Two bytes give -1, so raw 500 becomes 500 * 2 - 900 = 100 metres; three bytes give 7, for
  // steps of 1/128 metre.
  const int fractionBits = static_cast<int>(bytes.size()) * kBitsPerByte - kWholeBits;
  return std::ldexp(static_cast<double>(BigEndian(bytes)), -fractionBits) + kLowestMetres;
}

void SetItem(Values& values, std::uint32_t tag, ByteView bytes) {
  for (const TextItem& item : kTextItems) {
    if (item.tag == tag && bytes.size() <= kLongestTextBytes) *(values.*item.field)() = AsText(bytes);
  }
  // Comes after the texts, which may be empty or longer than 8 bytes. The numbers below must fit
  // the 64 bits of BigEndian.
  if (bytes.empty() || bytes.size() > kLongestNumberBytes) return;
  if (tag == kTimestamp && bytes.size() == kLongestNumberBytes) values.set_precision_time_stamp(BigEndian(bytes));
  if (tag == kVersion && bytes.size() == 1) values.set_uas_datalinks_version_number(bytes.front());
  if (tag == kAltitudeAgl) values.set_altitude_agl(AltitudeAgl(bytes));
  if (tag == kSatellites && bytes.size() == 1) values.set_number_of_navsats_in_view(bytes.front());
  for (const ScaledItem& item : kScaledItems) {
    if (item.tag == tag && item.bytes == bytes.size()) SetScaled(values, item, bytes);
  }
}

// `packet` starts with the key and may run on past the packet's end.
std::optional<Values> Decode(ByteView packet) {
  ByteView afterKey = packet.subspan(kKey.size());
  auto items = TakeValue(afterKey);
  Values values;
  while (items) {
    const auto tag = TakeTag(*items);
    const auto bytes = tag ? TakeValue(*items) : std::nullopt;
    if (!bytes) break;
    if (*tag == kChecksum) {
      // The sum runs from the key through the checksum's own tag and length, up to its value.
      const std::uint16_t sum = Checksum(ByteView(packet.data(), bytes->data()));
      if (bytes->size() != kChecksumBytes || BigEndian(*bytes) != sum) break;
      values.set_checksum(sum);
      // Items after the checksum are not read.
      return values;
    }
    SetItem(values, *tag, *bytes);
  }
  return std::nullopt;
}

}  // namespace

// Nothing is kept between calls, so a packet has to lie whole within `klv`.
std::vector<std::string> TranscodeMisb0601(ByteView klv) {
  std::vector<std::string> messages;
  while (const auto key = std::ranges::search(klv, kKey)) {
    const ByteView packet(key.begin(), klv.end());
    if (const auto values = Decode(packet)) messages.push_back(values->SerializeAsString());
    // Goes on right after the key and not after the packet, so that a wrong length cannot hide a
    // packet that follows.
    klv = packet.subspan(kKey.size());
  }
  return messages;
}

}  // namespace Corvendale::Video
