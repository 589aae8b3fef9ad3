#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/record.h"

namespace Corvendale {

// The 16-byte form of an identifier, its first three groups least significant byte first. It prints as
// 01234567-89ab-cdef-fedc-ba9876543210.
struct Guid {
  std::array<std::uint8_t, 16> Bytes{};

  // Reads the printed form, in either letter case and with or without its hyphens.
  static std::optional<Guid> Parse(std::string_view text);

  ORVANE_RECORD(Guid, Bytes);
};

void AppendText(std::string& text, const Guid& guid);

// Names a drone, controller, sensor, mission or marker. See core/records/wire_conversions.h for its wire form.
struct Uuid {
  std::uint64_t MostSignificantBits = 0;
  std::uint64_t LeastSignificantBits = 0;

  // A fresh version 4 identifier.
  static Uuid Random();
  static Uuid FromGuid(const Guid& guid);
  Guid ToGuid() const;

  bool operator==(const Uuid&) const = default;
  std::strong_ordering operator<=>(const Uuid&) const = default;

  ORVANE_RECORD(Uuid, MostSignificantBits, LeastSignificantBits);
  ORVANE_LABELS("Hi", MostSignificantBits, "Lo", LeastSignificantBits);
};

}  // namespace Corvendale

namespace Corvendale::Detail {

// Drawn once per process, so that nobody outside can choose ids that share a hash.
std::uint64_t UuidHashSeed();

constexpr std::uint64_t MixBits(std::uint64_t bits) {
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EB;
  return bits ^ (bits >> 31);
}

}  // namespace Corvendale::Detail

template <>
struct std::hash<Corvendale::Uuid> {
  std::size_t operator()(const Corvendale::Uuid& id) const noexcept {
    using Corvendale::Detail::MixBits;
    static const std::uint64_t kSeed = Corvendale::Detail::UuidHashSeed();
    return MixBits(MixBits(id.MostSignificantBits ^ kSeed) ^ id.LeastSignificantBits);
  }
};
