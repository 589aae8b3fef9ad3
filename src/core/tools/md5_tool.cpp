#include "core/tools/md5_tool.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <span>
#include <stdexcept>
#include <string>

#include <openssl/evp.h>

namespace Corvendale::Md5Tool {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::size_t kSurrogatePairBytes = 4;

// The first kMaxChars code units. Where the cut halves a surrogate pair, a replacement character stands for the half.
std::string Head(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t units = 0; end < text.size() && units < kMaxChars;) {
    const auto bytes = static_cast<std::size_t>(std::max(1, std::countl_one(static_cast<std::uint8_t>(text[end]))));
    units += bytes == kSurrogatePairBytes ? 2 : 1;
    if (units > kMaxChars) return std::string(text.substr(0, end)).append(kReplacementCharacter);
    end += bytes;
  }
  return std::string(text.substr(0, end));
}

std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << CHAR_BIT * i;
  return value;
}

std::array<std::uint8_t, 16> Hash(std::string_view bytes) {
  std::array<std::uint8_t, 16> digest{};
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), nullptr, EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("MD5 is not available");
  }
  return digest;
}

}  // namespace

std::array<std::uint8_t, 16> Digest(std::string_view text) {
  return text.size() <= kMaxChars ? Hash(text) : Hash(Head(text));
}

Uuid UuidFrom(std::string_view text) {
  const auto digest = Digest(text);
  const std::span bytes(digest);
  return {LittleEndian(bytes.last(sizeof(std::uint64_t))), LittleEndian(bytes.first(sizeof(std::uint64_t)))};
}

std::uint64_t From(std::string_view text) { return UuidFrom(text).MostSignificantBits; }

}  // namespace Corvendale::Md5Tool
