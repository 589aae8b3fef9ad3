/*
 * Plane geometry for deciding whether a point lies in a polygon and how close its outline comes.
 * Both polygon functions walk the edges from each corner to the one before it, starting with the
 * edge that closes the ring. A repeated first corner therefore adds only an edge without length,
 * which changes nothing.
 */
#include "maps/airspace/planar.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace Corvendale::Maps {

bool IsPointInPolygon(const PlanarPoint& point, std::span<const PlanarPoint> polygon) {
  bool inside = false;
  for (std::size_t i = 0, previous = polygon.size() - 1; i < polygon.size(); previous = i++) {
    const PlanarPoint& a = polygon[i];
    const PlanarPoint& b = polygon[previous];
    // Counting a corner at the point's own height as below gives it to one side only, so no
    // crossing counts twice. It also rules out level edges, which would divide by zero below.
    const bool straddles = (a.y > point.y) != (b.y > point.y);
    if (straddles && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

PlanarPoint GetClosestPointOnLine(const PlanarPoint& point, const PlanarPoint& lineStart, const PlanarPoint& lineEnd) {
  const PlanarPoint along = lineEnd - lineStart;
  const double squaredLength = glm::dot(along, along);
  // Repeated corners give a line without length, which would divide by zero.
  if (squaredLength == 0) return lineStart;
  // For the point (5, 3) and the line from (0, 0) to (4, 0) the fraction is 20 / 16 = 1.25, cut to
  // 1, which gives the end (4, 0).
  return lineStart + along * std::clamp(glm::dot(point - lineStart, along) / squaredLength, 0.0, 1.0);
}

PlanarPoint GetClosestPointOnOutline(const PlanarPoint& point, std::span<const PlanarPoint> polygon) {
  // Every edge counts: a long one can pass close by while both its corners are far away.
  PlanarPoint closest = polygon.front();
  for (std::size_t i = 0, previous = polygon.size() - 1; i < polygon.size(); previous = i++) {
    const PlanarPoint onEdge = GetClosestPointOnLine(point, polygon[previous], polygon[i]);
    if (glm::distance(point, onEdge) < glm::distance(point, closest)) closest = onEdge;
  }
  return closest;
}

}  // namespace Corvendale::Maps
