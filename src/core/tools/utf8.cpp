#include "core/tools/utf8.h"

namespace Corvendale {
namespace {

constexpr unsigned char kContinuationLow = 0x80;
constexpr unsigned char kContinuationHigh = 0xBF;

// What a lead byte starts: the sequence's length, and the range its second byte must fall in, which is narrower than a
// continuation byte's only where it keeps out overlong forms, surrogates and what lies beyond U+10FFFF.
struct Lead {
  int length = 0;
  unsigned char secondLow = kContinuationLow;
  unsigned char secondHigh = kContinuationHigh;
};

constexpr Lead LeadOf(unsigned char byte) {
  if (byte < 0x80) return {.length = 1};
  if (byte < 0xC2) return {};  // a continuation byte, or the lead of an overlong form
  if (byte < 0xE0) return {.length = 2};
  if (byte == 0xE0) return {.length = 3, .secondLow = 0xA0};
  if (byte == 0xED) return {.length = 3, .secondHigh = 0x9F};
  if (byte < 0xF0) return {.length = 3};
  if (byte == 0xF0) return {.length = 4, .secondLow = 0x90};
  if (byte < 0xF4) return {.length = 4};
  if (byte == 0xF4) return {.length = 4, .secondHigh = 0x8F};
  return {};
}

}  // namespace

Utf8Character ReadUtf8(std::string_view text) {
  const auto first = static_cast<unsigned char>(text.front());
  const Lead lead = LeadOf(first);
  if (lead.length == 1) return {.code = first, .length = 1, .wellFormed = true};
  if (lead.length == 0) return {};
  char32_t code = first & (0x7FU >> lead.length);
  for (int i = 1; i < lead.length; ++i) {
    const auto index = static_cast<std::size_t>(i);
    if (index >= text.size()) return {.length = index};
    const auto byte = static_cast<unsigned char>(text[index]);
    const unsigned char low = i == 1 ? lead.secondLow : kContinuationLow;
    const unsigned char high = i == 1 ? lead.secondHigh : kContinuationHigh;
    if (byte < low || byte > high) return {.length = index};
    code = code << 6 | (byte & 0x3FU);
  }
  return {.code = code, .length = static_cast<std::size_t>(lead.length), .wellFormed = true};
}

std::size_t WellFormedUtf8Length(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size()) {
    const Utf8Character character = ReadUtf8(text.substr(length));
    if (!character.wellFormed) break;
    length += character.length;
  }
  return length;
}

bool RepairUtf8(std::string& text) {
  std::size_t valid = WellFormedUtf8Length(text);
  if (valid == text.size()) return false;
  std::string repaired(text, 0, valid);
  std::string_view rest = std::string_view(text).substr(valid);
  while (!rest.empty()) {
    const Utf8Character character = ReadUtf8(rest);
    if (character.wellFormed) {
      repaired += rest.substr(0, character.length);
    } else {
      repaired += kReplacementCharacterUtf8;
    }
    rest.remove_prefix(character.length);
  }
  text = std::move(repaired);
  return true;
}

}  // namespace Corvendale
