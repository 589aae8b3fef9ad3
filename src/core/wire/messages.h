#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/wire/schemas.h"

namespace Corvendale {

// Replaces `message` by what the bytes hold; false when they are malformed. Use it for all bytes from outside: unlike
// the runtime's own parse it survives invalid UTF-8 in a text field, putting U+FFFD for each ill-formed part
// of the text. Any thread.
[[nodiscard]] bool ParseMessage(std::span<const std::uint8_t> bytes, google::protobuf::Message& message);
[[nodiscard]] bool ParseMessage(std::string_view bytes, google::protobuf::Message& message);

// The message's text form: one line of JSON.
std::string MessageToText(const google::protobuf::Message& message);

}  // namespace Corvendale
