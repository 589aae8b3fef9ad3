#pragma once

#include <span>

#include <glm/vec2.hpp>

namespace Corvendale::Maps {

// East and north, in whatever unit the caller uses. A polygon's corners may or may not repeat the first at the end.
using PlanarPoint = glm::dvec2;

// By the even-odd rule.
bool IsPointInPolygon(const PlanarPoint& point, std::span<const PlanarPoint> polygon);
PlanarPoint GetClosestPointOnLine(const PlanarPoint& point, const PlanarPoint& lineStart, const PlanarPoint& lineEnd);
// The polygon has at least one corner.
PlanarPoint GetClosestPointOnOutline(const PlanarPoint& point, std::span<const PlanarPoint> polygon);

}  // namespace Corvendale::Maps
