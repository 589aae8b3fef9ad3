#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/wire/schemas.h"

namespace google::protobuf {
class Descriptor;
}

namespace Corvendale {

// Replaces `message` by what the bytes hold; false when they are malformed. Use it for all bytes from outside: unlike
// the runtime's own parse it survives invalid UTF-8 in a text field, putting U+FFFD for each ill-formed part
// of the text. Any thread.
[[nodiscard]] bool ParseMessage(std::span<const std::uint8_t> bytes, google::protobuf::Message& message);
[[nodiscard]] bool ParseMessage(std::string_view bytes, google::protobuf::Message& message);

// For a log line, when ParseMessage has refused the bytes: what is wrong with them, where, and in which field, as in
// "Malformed DataEnvelope of 7 bytes: vehicle_telemetry.timestamp at byte 6 runs past the end". Any thread.
std::string DescribeMalformed(std::string_view bytes, const google::protobuf::Descriptor& schema);

// The message's text form: one line of JSON.
std::string MessageToText(const google::protobuf::Message& message);

// Whether two messages of one type hold the same: every field reads the same value, so a field set to its default
// equals the field left out, but a sub-message equals only a sub-message; floating-point numbers compare by their bits,
// so NaN equals the same NaN and +0 differs from -0; the one-of cases and payloads match; and so do the fields that the
// schema does not know, in their order. Messages of different types are never equal.
bool MessagesEqual(const google::protobuf::Message& a, const google::protobuf::Message& b);

// A hash that agrees with MessagesEqual: it mixes the fields that are present or not zero, the one-of cases and the
// unknown fields, the floating-point numbers by their bits.
std::size_t MessageHash(const google::protobuf::Message& message);

}  // namespace Corvendale
