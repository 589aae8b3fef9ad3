#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"

namespace Corvendale::Engine {

// A colour with 8 bits to a channel.
struct Pixel {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  static Pixel From(Color color);
  bool operator==(const Pixel&) const = default;
};

// A picture as image files hold it, top row first. Usable on any thread.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;

  Pixel& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Pixel& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  void FlipVertically();
};

// Reads a PNG or JPEG file's bytes into a bitmap, without a copy on the way; nothing if they are damaged or the
// picture is larger than `largestSide` pixels a side, which is found out before anything is decoded. Pictures from
// outside are given the least side that their use can show.
std::optional<Bitmap> DecodeImage(std::string_view bytes, int largestSide = 4096);
std::string EncodePng(const Bitmap& bitmap);

}  // namespace Corvendale::Engine
