#include "links/mavlink/frame.h"

#include <algorithm>
#include <stdexcept>

namespace Corvendale::Links::Mavlink {
namespace {

// Version 1: FE, length, sequence, system, component, id.
// Version 2: FD, length, incompatible flags, compatible flags, sequence, system, component, three id bytes.
// The payload and the checksum follow, and in a signed frame the signature.
constexpr std::uint8_t kVersion1Magic = 0xFE;
constexpr std::uint8_t kVersion2Magic = 0xFD;
constexpr std::size_t kVersion1HeaderBytes = 6;
constexpr std::size_t kVersion2HeaderBytes = 10;
constexpr std::size_t kChecksumBytes = 2;
constexpr std::size_t kSignatureBytes = 13;
constexpr std::uint8_t kSignedFlag = 0x01;

struct Definition {
  MessageId id;
  std::uint8_t checksumExtra;
  std::uint8_t baseLength;  // without the extension fields, which version 1 does not carry
};

constexpr Definition kDefinitions[] = {
    {MessageId::Heartbeat, 50, 9},
    {MessageId::GpsRawInt, 24, 30},
    {MessageId::GpsStatus, 23, 101},
    {MessageId::Attitude, 39, 28},
    {MessageId::GlobalPositionInt, 104, 28},
    {MessageId::MissionCount, 221, 4},
    {MessageId::RequestDataStream, 148, 6},
    {MessageId::MissionItemInt, 38, 37},
    {MessageId::CommandLong, 152, 33},
    {MessageId::HighresImu, 93, 62},
    {MessageId::Altitude, 47, 32},
    {MessageId::BatteryStatus, 154, 36},
    {MessageId::AutopilotVersion, 178, 60},
    {MessageId::HomePosition, 104, 52},
    {MessageId::CameraCaptureStatus, 12, 18},
    {MessageId::CameraImageCaptured, 133, 255},
    {MessageId::VideoStreamInformation, 109, 213},
    {MessageId::BatteryInfo, 26, 140},
    {MessageId::ComponentInformationBasic, 50, 160},
    {MessageId::OpenDroneIdBasicId, 114, 44},
};

const Definition* FindDefinition(MessageId id) {
  const auto* found = std::ranges::find(kDefinitions, id, &Definition::id);
  return found == std::end(kDefinitions) ? nullptr : found;
}

// CRC-16/MCRF4XX.
constexpr auto kChecksumTable = [] {
  constexpr unsigned kReflectedPolynomial = 0x8408;
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < table.size(); ++byte) {
    unsigned remainder = byte;
    for (int bit = 0; bit < 8; ++bit) remainder = (remainder >> 1) ^ ((remainder & 1) != 0 ? kReflectedPolynomial : 0);
    table[byte] = static_cast<std::uint16_t>(remainder);
  }
  return table;
}();

std::uint16_t Checksum(ByteView headerAndPayload, const Definition& definition) {
  std::uint16_t checksum = 0xFFFF;
  const auto add = [&checksum](std::uint8_t byte) {
    checksum = (checksum >> 8) ^ kChecksumTable[(checksum ^ byte) & 0xFF];
  };
  std::ranges::for_each(headerAndPayload.subspan(1), add);
  add(definition.checksumExtra);
  return checksum;
}

struct Header {
  std::size_t size;
  std::size_t payloadSize;
  std::size_t signatureSize;
  Address sender;
  MessageId id;
};

std::optional<Header> ReadHeader(ByteView bytes) {
  if (bytes.size() >= kVersion1HeaderBytes && bytes[0] == kVersion1Magic) {
    return Header{kVersion1HeaderBytes, bytes[1], 0, {bytes[3], bytes[4]}, MessageId{bytes[5]}};
  }
  if (bytes.size() >= kVersion2HeaderBytes && bytes[0] == kVersion2Magic && (bytes[2] & ~kSignedFlag) == 0) {
    const auto id = static_cast<MessageId>(bytes[7] | bytes[8] << 8 | bytes[9] << 16);
    return Header{
        kVersion2HeaderBytes, bytes[1], bytes[2] == kSignedFlag ? kSignatureBytes : 0, {bytes[5], bytes[6]}, id};
  }
  return std::nullopt;
}

void AppendBytes(std::string& frame, std::initializer_list<std::size_t> values) {
  for (const std::size_t value : values) frame.push_back(static_cast<char>(value & 0xFF));
}

}  // namespace

std::string_view Message::Text(ArrayField field) const {
  const std::string_view text = AsText((*this)[field]);
  return text.substr(0, text.find('\0'));
}

Message& Message::Set(ArrayField field, std::string_view text) {
  std::ranges::copy(AsBytes(text.substr(0, field.size)), &payload[field.offset]);
  return *this;
}

std::optional<Message> DecodeFrame(ByteView bytes) {
  const auto header = ReadHeader(bytes);
  if (!header) return std::nullopt;
  const std::size_t payloadEnd = header->size + header->payloadSize;
  if (bytes.size() < payloadEnd + kChecksumBytes + header->signatureSize) return std::nullopt;
  const Definition* definition = FindDefinition(header->id);
  if (definition == nullptr) return std::nullopt;
  if (Checksum(bytes.first(payloadEnd), *definition) != (bytes[payloadEnd] | bytes[payloadEnd + 1] << 8)) {
    return std::nullopt;
  }
  Message message{header->id, header->sender};
  std::ranges::copy(bytes.subspan(header->size, header->payloadSize), message.payload.begin());
  return message;
}

std::string EncodeFrame(const Message& message, Version version, std::uint8_t sequence) {
  const auto id = static_cast<std::size_t>(message.id);
  const auto [sysid, compid] = message.sender;
  const Definition* definition = FindDefinition(message.id);
  if (definition == nullptr || (version == Version::One && id > 0xFF)) {
    throw std::invalid_argument("Cannot encode MAVLink message " + std::to_string(id));
  }
  std::string frame;
  ByteView payload = message.payload;
  if (version == Version::One) {
    payload = payload.first(definition->baseLength);
    AppendBytes(frame, {kVersion1Magic, payload.size(), sequence, sysid, compid, id});
  } else {
    while (payload.size() > 1 && payload.back() == 0) payload = payload.first(payload.size() - 1);
    AppendBytes(frame, {kVersion2Magic, payload.size(), 0, 0, sequence, sysid, compid, id, id >> 8, id >> 16});
  }
  frame += AsText(payload);
  const std::size_t checksum = Checksum(AsBytes(frame), *definition);
  AppendBytes(frame, {checksum, checksum >> 8});
  return frame;
}

}  // namespace Corvendale::Links::Mavlink
