/*
 * Brings boxes and regions into one form, a right-angled box plus a radius, and measures it
 * against points, lines and other spaces. A vector times `axes` gives its parts along the box's
 * own axes, which holds only while those are of unit length and at right angles.
 */
#include "mapkit/globe/bounding_volume.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/geo/location.h"

namespace Corvendale::MapKit {
namespace {

// The part of `wanted` at right angles to `to`, or any such direction if it has none.
Ecef Perpendicular(const Ecef& wanted, const Ecef& to) {
  constexpr double kShortest = 1e-9;
  for (const Ecef& candidate : {wanted, Ecef(1, 0, 0)}) {
    // Subtracts the part along `to`, which must be of unit length, or zero to change nothing. The
    // loop runs out only if `to` lies along x, so y is then at right angles to it.
    const Ecef rest = candidate - to * glm::dot(candidate, to);
    if (glm::length(rest) > kShortest) return glm::normalize(rest);
  }
  return {0, 1, 0};
}

// How far three half axes reach along each coordinate.
glm::dvec3 Reach(const glm::dmat3& halfAxes) {
  return glm::abs(halfAxes[0]) + glm::abs(halfAxes[1]) + glm::abs(halfAxes[2]);
}

}  // namespace

// The half axes may be skewed, and a flat box has one of no length.
BoundingVolume BoundingVolume::Box(const Ecef& centre, const glm::dmat3& halfAxes) {
  std::array<Ecef, 3> longest{halfAxes[0], halfAxes[1], halfAxes[2]};
  std::ranges::sort(longest, std::greater(), [](const Ecef& axis) { return glm::length(axis); });
  const Ecef first = Perpendicular(longest[0], Ecef(0));
  const Ecef second = Perpendicular(longest[1], first);
  const glm::dmat3 axes{first, second, glm::cross(first, second)};
  // Measuring the given axes along the new ones keeps a skewed box covered: (3, 0, 0), (1, 2, 0)
  // and (0, 0, 1) give half sizes 4, 2 and 1.
  return {centre, axes, Reach(glm::transpose(axes) * halfAxes)};
}

BoundingVolume BoundingVolume::Region(const std::array<double, 6>& region) {
  constexpr int kSteps = 4;
  const auto [west, south, east, north, lowest, highest] = region;
  // A region across the antimeridian has its east below its west: 3.1 to -3.1 spans 0.083 rather
  // than -6.2.
  const glm::dvec2 span{east - west + (east < west ? 2 * std::numbers::pi : 0), north - south};
  const auto at = [corner = glm::dvec2(west, south), span](glm::dvec2 fraction, double height) {
    const glm::dvec2 degrees = glm::degrees(corner + span * fraction);
    return GlobePosition{degrees.x, std::clamp(degrees.y, -90.0, 90.0), height};
  };
  const LocalFrame frame(at({0.5, 0.5}, lowest));
  glm::dvec3 low{0};
  glm::dvec3 high{0};
  for (int row = 0; row <= kSteps; ++row) {
    for (int column = 0; column <= kSteps; ++column) {
      for (const double height : {lowest, highest}) {
        const glm::dvec3 point = frame.ToLocal(at(glm::dvec2(column, row) / double{kSteps}, height).ToEcef());
        low = glm::min(low, point);
        high = glm::max(high, point);
      }
    }
  }
  // The surface rises above the chord between two samples, by an angle of half a diagonal step. A
  // span of 0.1 gives 0.0125, which is about 500 metres.
  const double bulge = kEarthRadiusMetres * (1 - std::cos(glm::length(span) / kSteps / 2));  // between the samples
  return {frame.ToEcef((low + high) / 2.0), frame.axes, (high - low) / 2.0 + bulge};
}

double BoundingVolume::DistanceTo(const Ecef& point) const {
  return std::max(0.0, glm::length(glm::max(glm::abs((point - centre) * axes) - halfSize, 0.0)) - radius);
}

bool BoundingVolume::Touches(const Segment& segment) const {
  constexpr double kSlackMetres = 0.01;
  const glm::dvec3 start = (segment.start - centre) * axes;
  const glm::dvec3 direction = segment.direction * axes;
  double enters = 0;
  double leaves = segment.length;
  for (int axis = 0; axis < 3; ++axis) {
    const double reach = halfSize[axis] + radius + kSlackMetres;
    // A line parallel to these two sides would divide by zero; it misses unless it starts between
    // them.
    if (direction[axis] == 0) {
      if (std::abs(start[axis]) > reach) return false;
      continue;
    }
    // From a start of -10 with direction 1 and reach 2, the line is between the two sides from 8
    // to 12. The stretches of all three axes must overlap within the segment.
    const double middle = -start[axis] / direction[axis];
    const double half = reach / std::abs(direction[axis]);
    enters = std::max(enters, middle - half);
    leaves = std::min(leaves, middle + half);
  }
  return enters <= leaves;
}

Engine::Bounds BoundingVolume::BoundsIn(const glm::dmat4& fromEcef) const {
  const glm::dmat3 linear(fromEcef);
  const glm::dmat3 rows = glm::transpose(linear);
  const glm::dvec3 stretch{glm::length(rows[0]), glm::length(rows[1]), glm::length(rows[2])};
  const glm::dmat3 halfAxes{axes[0] * halfSize.x, axes[1] * halfSize.y, axes[2] * halfSize.z};
  // A sphere reaches along a coordinate by its radius times the length of that row of the matrix,
  // even where the matrix stretches unevenly.
  const glm::dvec3 reach = Reach(linear * halfAxes) + stretch * radius;
  const glm::dvec3 middle = fromEcef * glm::dvec4(centre, 1);
  return {middle - reach, middle + reach};
}

}  // namespace Corvendale::MapKit
