#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/bytes.h"
#include "links/mavlink/messages.h"

namespace Corvendale::Links::Mavlink {

static_assert(std::endian::native == std::endian::little, "Fields are copied in the wire's byte order");

enum class Version { One, Two };

// Who speaks on a link: a system, and a component inside it.
struct Address {
  std::uint8_t sysid = 0;
  std::uint8_t compid = 0;

  bool operator==(const Address&) const = default;
};

// One message, read and written through the fields of messages.h. What the sender left off reads as zero.
struct Message {
  template <class T>
  T operator[](Field<T> field) const {
    T value;
    std::memcpy(&value, &payload[field.offset], sizeof value);
    return value;
  }
  ByteView operator[](ArrayField field) const { return ByteView(payload).subspan(field.offset, field.size); }
  // The field up to its first NUL.
  std::string_view Text(ArrayField field) const;

  template <class T>
  Message& Set(Field<T> field, std::type_identity_t<T> value) {
    std::memcpy(&payload[field.offset], &value, sizeof value);
    return *this;
  }
  // Cuts a text that is too long.
  Message& Set(ArrayField field, std::string_view text);

  MessageId id{};
  Address sender;
  std::array<std::uint8_t, kLargestPayloadBytes> payload{};
};

// The frame of either version at the start of `bytes`. Nothing if it is cut short, damaged or of an unknown message.
// A signature is skipped, not checked.
std::optional<Message> DecodeFrame(ByteView bytes);

// An unsigned frame. Throws std::invalid_argument for a message that is unknown or that the version cannot carry.
std::string EncodeFrame(const Message& message, Version version, std::uint8_t sequence);

}  // namespace Corvendale::Links::Mavlink
