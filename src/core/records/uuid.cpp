/*
 * Converts identifiers between printed text, the mixed-order bytes of a Guid and the two 64-bit
 * halves of a Uuid. Parsing, printing and both conversions walk the same table of places from the
 * most significant byte on, so they agree on the order; a change to the table changes them all.
 * Random ids and the hash seed are drawn from std::random_device instead.
 */
#include "core/records/uuid.h"

#include <charconv>
#include <climits>
#include <iterator>
#include <random>

namespace Corvendale {
namespace {

// Where a Guid keeps each byte of the identifier, from the most significant on.
constexpr std::array<std::size_t, 16> kGuidPlaces = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr std::size_t kHalfBytes = sizeof(std::uint64_t);
constexpr std::size_t kDigitsPerByte = 2;

bool FollowsHyphen(std::size_t byte) { return byte == 4 || byte == 6 || byte == 8 || byte == 10; }

}  // namespace

std::optional<Guid> Guid::Parse(std::string_view text) {
  constexpr int kHexadecimal = 16;
  Guid guid;
  for (std::size_t i = 0; i < kGuidPlaces.size(); ++i) {
    // Each hyphen is optional by itself. One in another place is left in the text and fails as a
    // digit.
    if (FollowsHyphen(i) && text.starts_with('-')) text.remove_prefix(1);
    if (text.size() < kDigitsPerByte) return std::nullopt;
    // Two digits give at most 0xff, so the byte cannot overflow. For "1g" from_chars stops one
    // character short of `end`, and the text is refused.
    const char* end = text.data() + kDigitsPerByte;
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage): from_chars reads no further than `end`
    if (std::from_chars(text.data(), end, guid.Bytes[kGuidPlaces[i]], kHexadecimal).ptr != end) return std::nullopt;
    text.remove_prefix(kDigitsPerByte);
  }
  // Text left over after the sixteenth byte makes the whole identifier invalid.
  return text.empty() ? std::optional(guid) : std::nullopt;
}

void AppendText(std::string& text, const Guid& guid) {
  for (std::size_t i = 0; i < kGuidPlaces.size(); ++i) {
    if (FollowsHyphen(i)) text += '-';
    fmt::format_to(std::back_inserter(text), "{:02x}", guid.Bytes[kGuidPlaces[i]]);
  }
}

Uuid Uuid::Random() {
  constexpr std::uint64_t kVersionMask = 0xF000;
  constexpr std::uint64_t kVersion4 = 0x4000;
  constexpr std::uint64_t kVariantMask = 0xC000'0000'0000'0000;
  constexpr std::uint64_t kStandardVariant = 0x8000'0000'0000'0000;
  std::random_device source;
  std::uniform_int_distribution<std::uint64_t> half;
  // The third printed group therefore starts with 4, and the fourth with 8, 9, a or b.
  return {(half(source) & ~kVersionMask) | kVersion4, (half(source) & ~kVariantMask) | kStandardVariant};
}

std::uint64_t Detail::UuidHashSeed() {
  std::random_device source;
  return std::uniform_int_distribution<std::uint64_t>()(source);
}

Uuid Uuid::FromGuid(const Guid& guid) {
  Uuid id;
  for (std::size_t i = 0; i < kGuidPlaces.size(); ++i) {
    std::uint64_t& half = i < kHalfBytes ? id.MostSignificantBits : id.LeastSignificantBits;
    // Eight rounds fill a half, and the first byte ends up on top: 0x01 and then 0x23 give 0x0123.
    half = half << CHAR_BIT | guid.Bytes[kGuidPlaces[i]];
  }
  return id;
}

Guid Uuid::ToGuid() const {
  Guid guid;
  for (std::size_t i = 0; i < kGuidPlaces.size(); ++i) {
    const std::uint64_t half = i < kHalfBytes ? MostSignificantBits : LeastSignificantBits;
    // The shift falls from 56 to 0 within each half, and the cast keeps the lowest eight bits.
    guid.Bytes[kGuidPlaces[i]] = static_cast<std::uint8_t>(half >> CHAR_BIT * (kHalfBytes - 1 - i % kHalfBytes));
  }
  return guid;
}

}  // namespace Corvendale
