/*
 * Holds a colour as four floats, with the arithmetic that the Lerp templates need to blend it.
 */
#pragma once

#include <cstdint>

namespace Corvendale::Engine {

// An sRGB colour with straight alpha, each channel 0..1. White by default.
struct Color {
  float r = 1;
  float g = 1;
  float b = 1;
  float a = 1;

  // 0xFF8000 gives r = 1, g = 128 / 255, about 0.5, and b = 0; bits above the lowest 24 are
  // ignored.
  static constexpr Color Hex(std::uint32_t rgb, float alpha = 1) {
    const auto channel = [rgb](unsigned shift) { return static_cast<float>((rgb >> shift) & 0xFFU) / 255; };
    return {channel(16), channel(8), channel(0), alpha};
  }

  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

  // The operators include alpha and do not clamp, so results may leave 0..1.
  constexpr Color operator+(const Color& other) const { return {r + other.r, g + other.g, b + other.b, a + other.a}; }
  constexpr Color operator-(const Color& other) const { return {r - other.r, g - other.g, b - other.b, a - other.a}; }
  constexpr Color operator*(const Color& other) const { return {r * other.r, g * other.g, b * other.b, a * other.a}; }
  constexpr Color operator*(float factor) const { return {r * factor, g * factor, b * factor, a * factor}; }
  bool operator==(const Color&) const = default;
};

inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kBlack{0, 0, 0, 1};
// Fading white to this darkens it on the way; fade to WithAlpha(0) to keep the hue.
inline constexpr Color kClear{0, 0, 0, 0};

}  // namespace Corvendale::Engine
