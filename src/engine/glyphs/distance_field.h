#pragma once

#include <cstdint>
#include <span>

namespace Corvendale::Engine {

// A straight piece of an outline, in texels.
struct Edge {
  float fromX;
  float fromY;
  float toX;
  float toY;
};

// A rectangle of texels inside a larger picture.
struct FieldArea {
  std::uint8_t* first;
  int width;
  int height;
  int stride;
};

// Writes each texel's distance to closed outlines: 0 at `spread` texels outside, 255 as far inside.
void DrawDistanceField(std::span<const Edge> edges, float spread, const FieldArea& area);

}  // namespace Corvendale::Engine
