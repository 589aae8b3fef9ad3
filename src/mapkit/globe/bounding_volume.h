#pragma once

#include <array>

#include "engine/math/geometry.h"
#include "mapkit/globe/ellipsoid.h"

namespace Corvendale::MapKit {

// A stretch of a line through the globe's space.
struct Segment {
  Ecef start{0};
  Ecef direction{0};  // of unit length
  double length = 0;
};

// What a tile lies within: a turned box, widened all round by a radius.
struct BoundingVolume {
  static BoundingVolume Box(const Ecef& centre, const glm::dmat3& halfAxes);
  static BoundingVolume Sphere(const Ecef& centre, double radius) { return {.centre = centre, .radius = radius}; }
  // West, south, east and north in radians, then the lowest and the greatest height.
  static BoundingVolume Region(const std::array<double, 6>& region);

  // Zero inside.
  double DistanceTo(const Ecef& point) const;
  // May also be true for a segment that passes close by a sphere.
  bool Touches(const Segment& segment) const;
  // The upright box around it in another space.
  Engine::Bounds BoundsIn(const glm::dmat4& fromEcef) const;

  Ecef centre{0};
  glm::dmat3 axes{1};  // of unit length, at right angles
  glm::dvec3 halfSize{0};
  double radius = 0;
};

}  // namespace Corvendale::MapKit
