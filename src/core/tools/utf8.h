#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reading and repairing UTF-8 that comes from outside. Only well-formed UTF-8 is read as characters: no overlong forms,
// no surrogates, nothing beyond U+10FFFF. Each maximal ill-formed part (a byte that starts no sequence, or the longest
// start of a sequence that breaks off) becomes one U+FFFD, the repair that other readers of the same bytes make too.

namespace Corvendale {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr std::string_view kReplacementCharacterUtf8 = "\xEF\xBF\xBD";

struct Utf8Character {
  // U+FFFD where the bytes are ill-formed.
  char32_t code = kReplacementCharacter;
  // The bytes read, at least one.
  std::size_t length = 1;
  bool wellFormed = false;
};

// The character at the front of `text`, which must not be empty.
Utf8Character ReadUtf8(std::string_view text);

// The length of the well-formed start of `text`.
std::size_t WellFormedUtf8Length(std::string_view text);

// Replaces each ill-formed part of `text` by U+FFFD; returns whether there was any.
bool RepairUtf8(std::string& text);

}  // namespace Corvendale
