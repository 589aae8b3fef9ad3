/*
 * Turns shapes given in metres into blended pixels. Fills and strokes both reduce to a function
 * that gives the distance from a pixel's centre to the shape's edge, in pixels and positive
 * inside, plus one half; Paint cuts it to 0..1 and blends, so edges fade over one pixel. The box
 * passed to Paint only limits which pixels are visited, so it must not be smaller than the shape.
 */
#include "tools/town/canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace Corvendale::Town {

bool Canvas::IsNear(Point point, float metres) const {
  const Point offset = glm::abs(point - area.Centre());
  return std::max(offset.x, offset.y) < area.size / 2 + metres;
}

// Rows count down from the north, so the high corner gives the top. With 256 pixels of 1 m, 10 to
// 20 m north becomes rows 234 to 247, margin included. Cutting comes before the cast, as a far
// point may not fit an int.
Canvas::Span Canvas::PixelsBetween(Point low, Point high) const {
  const Point first = (low - area.southWest) / MetresPerPixel() - 1.0F;
  const Point last = (high - area.southWest) / MetresPerPixel() + 2.0F;
  const auto cut = [this](float pixel) { return static_cast<int>(std::clamp<float>(pixel, 0, size)); };
  return {cut(first.x), size - cut(last.y), cut(last.x), size - cut(first.y)};
}

void Canvas::FillConvex(std::span<const Point> corners, Rgb colour, float opacity, float grow) {
  const float pixel = MetresPerPixel();
  Point low = corners[0];
  Point high = corners[0];
  std::vector<glm::vec3> edges;  // the inward normal and the offset, in pixels
  for (std::size_t i = 0; i < corners.size(); ++i) {
    low = glm::min(low, corners[i]);
    high = glm::max(high, corners[i]);
    // Neighbouring corners must differ, as a side without length has no direction.
    const Point along = glm::normalize(corners[(i + 1) % corners.size()] - corners[i]);
    const Point inward{-along.y, along.x};
    edges.emplace_back(inward / pixel, (grow - glm::dot(inward, corners[i])) / pixel + 0.5F);
  }
  Paint(low - 2 * grow, high + 2 * grow, colour, opacity, [&edges](Point point) {
    float inside = std::numeric_limits<float>::max();
    for (const glm::vec3& edge : edges) inside = std::min(inside, edge.x * point.x + edge.y * point.y + edge.z);
    return inside;
  });
}

void Canvas::Stroke(Point from, Point to, float width, Rgb colour, float opacity) {
  const float pixel = MetresPerPixel();
  const float radius = std::max(width, pixel) / 2;  // what is thinner than a pixel fades instead
  const Point along = to - from;
  // A disc is a stroke without length; a zero projection avoids dividing by zero.
  const Point projection = from == to ? Point(0) : along / glm::dot(along, along);
  // A 0.4 m line on 1.6 m pixels is painted one pixel wide at a quarter of its opacity.
  Paint(glm::min(from, to) - radius, glm::max(from, to) + radius, colour, opacity * std::min(1.0F, width / pixel),
        [=](Point point) {
          const Point nearest = from + along * std::clamp(glm::dot(point - from, projection), 0.0F, 1.0F);
          return (radius - glm::distance(point, nearest)) / pixel + 0.5F;
        });
}

std::vector<std::uint8_t> Canvas::Bytes() const {
  std::vector<std::uint8_t> bytes(pixels.size() * 3);
  std::uint8_t* next = bytes.data();
  for (const Rgb& pixel : pixels) {
    for (const float value : {pixel.r, pixel.g, pixel.b}) {
      *next++ = static_cast<std::uint8_t>(std::clamp(value + 0.5F, 0.0F, 255.0F));
    }
  }
  return bytes;
}

}  // namespace Corvendale::Town
