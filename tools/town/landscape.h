#pragma once

#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// The land that the demo town stands on: endless, and the same on every run.
namespace Corvendale::Town {

using Point = glm::vec2;  // metres east and north of the take-off point
using Rgb = glm::vec3;    // sRGB, 0 to 255

// An upright square of the ground.
struct Square {
  Point southWest{};
  float size = 0;

  Point Centre() const { return southWest + size / 2; }
  bool Contains(Point point) const {
    const Point offset = point - southWest;
    return offset.x >= 0 && offset.x < size && offset.y >= 0 && offset.y < size;
  }
};

// From 0 to 1, unrelated from one cell or seed to the next.
inline float Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t bits = static_cast<std::uint32_t>(x) * 0x9E3779B1U + static_cast<std::uint32_t>(y) * 0x85EBCA77U + seed;
  bits = (bits ^ (bits >> 15U)) * 0x2C1B3C6DU;
  bits = (bits ^ (bits >> 12U)) * 0x297A2D39U;
  return static_cast<float>((bits ^ (bits >> 15U)) >> 8U) / (1U << 24U);
}

// Smooth, from -1 to 1, with features about `wavelength` metres across.
float Noise(Point point, float wavelength, std::uint32_t seed);

// Metres to the shore of the sea, the river or a lake; negative on the water.
float ShoreDistance(Point point);
// Metres above the sea.
float GroundHeight(Point point);
// 1 in the town centre, 0 at the edge of town and negative in the country.
float Urbanity(Point point);
// Positive in the woods, by roughly the metres to their edge.
float Woodland(Point point);

}  // namespace Corvendale::Town
