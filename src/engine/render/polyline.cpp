/*
 * Moves a line's points and measures along them.
 */
#include "engine/render/polyline.h"

#include <algorithm>

namespace Corvendale::Engine {

void SetPoints(LineRenderer& line, std::span<const Vec3> points) {
  for (std::size_t i = 0; i < std::min(points.size(), line.points.size()); ++i) line.points.Set(i, points[i]);
}

float Length(const LineRenderer& line) { return LengthToPoint(line, line.points.size()); }

float LengthToPoint(const LineRenderer& line, std::size_t count) {
  float length = 0;
  // Each step looks back one point, so a count of 0 or 1 gives 0, and one past the end gives the
  // whole length.
  for (std::size_t i = 1; i < std::min(count, line.points.size()); ++i) {
    length += Distance(line.points[i - 1], line.points[i]);
  }
  return length;
}

}  // namespace Corvendale::Engine
