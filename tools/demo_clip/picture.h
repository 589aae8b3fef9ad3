#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "tools/town/canvas.h"

namespace Corvendale::Town {

using Pixel = std::uint32_t;  // 0x00RRGGBB

Pixel ToPixel(Rgb colour);

// `share` runs from 0 (all `from`) to 1.
inline Pixel Mix(Pixel from, Pixel to, float share) {
  constexpr Pixel kRedBlue = 0xFF00FF;
  constexpr Pixel kGreen = 0x00FF00;
  const auto weight = static_cast<Pixel>(static_cast<int>(share * 256));
  const auto mixed = [&](Pixel mask) { return ((from & mask) * (256 - weight) + (to & mask) * weight) >> 8U & mask; };
  return mixed(kRedBlue) | mixed(kGreen);
}

inline Pixel Multiply(Pixel a, Pixel b) {
  const auto channel = [=](unsigned shift) { return (a >> shift & 0xFFU) * ((b >> shift & 0xFFU) + 1) >> 8U << shift; };
  return channel(16) | channel(8) | channel(0);
}

// A canvas as a texture that repeats, with ever coarser copies so that it does not shimmer in the distance.
class Picture {
 public:
  // The canvas's size is a power of two.
  explicit Picture(const Canvas& canvas);

  bool Contains(Point point) const { return area.Contains(point); }

  // The average over about `footprint` metres around the point.
  Pixel At(Point point, float footprint) const {
    constexpr int kWrapBias = 1 << 12;  // makes truncation round down; a multiple of every size
    const auto texels = static_cast<unsigned>(static_cast<int>(footprint * texelsPerMetre));
    const Level& level = levels[std::min<std::size_t>(std::bit_width(texels | 1U) - 1, levels.size() - 1)];
    const Point at = (point - area.southWest) * level.texelsPerMetre + (kWrapBias - 0.5F);
    const int column = static_cast<int>(at.x);
    const int row = static_cast<int>(at.y);
    const int last = level.size - 1;
    const auto along = [&](int line) {
      const Pixel* pixels = &level.pixels[(line & last) * level.size];
      return Mix(pixels[column & last], pixels[(column + 1) & last], at.x - column);
    };
    return Mix(along(row), along(row + 1), at.y - row);
  }

 private:
  struct Level {
    int size;
    float texelsPerMetre;
    std::vector<Pixel> pixels;  // from the south row up
  };

  Square area;
  float texelsPerMetre;
  std::vector<Level> levels;
};

}  // namespace Corvendale::Town
