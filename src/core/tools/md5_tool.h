#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/records/uuid.h"

// Derives identifiers from UTF-8 text, the same in every run and on every device. Any thread.
namespace Corvendale::Md5Tool {

// Only so much of a text counts, measured in UTF-16 code units as our peers measure it.
inline constexpr std::size_t kMaxChars = 256;

std::array<std::uint8_t, 16> Digest(std::string_view text);
Uuid UuidFrom(std::string_view text);
// The high half of UuidFrom.
std::uint64_t From(std::string_view text);

}  // namespace Corvendale::Md5Tool
