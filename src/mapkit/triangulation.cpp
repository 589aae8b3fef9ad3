/*
 * Fills a polygon and its holes with triangles through GEOS and reports them as indices into the
 * input corners. The rings are checked, copied into a GEOS polygon and triangulated, and the
 * triangles' corners are then looked up by their exact coordinates. All GEOS calls go through a
 * context that belongs to the calling thread, so threads share no state.
 */
#include "mapkit/triangulation.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

namespace Corvendale::MapKit {
namespace {

using Engine::Vec2;

GEOSContextHandle_t Context() {
  thread_local const std::unique_ptr<GEOSContextHandle_HS, decltype(&GEOS_finish_r)> context(GEOS_init_r(),
                                                                                             GEOS_finish_r);
  return context.get();
}

struct DestroyGeometry {
  void operator()(GEOSGeometry* geometry) const { GEOSGeom_destroy_r(Context(), geometry); }
};
using Geometry = std::unique_ptr<GEOSGeometry, DestroyGeometry>;

// Fewer than three corners enclose nothing, and NaN or infinite coordinates must not reach GEOS.
bool IsUsable(const Ring& ring) {
  return ring.size() >= 3 && std::ranges::all_of(ring, [](Vec2 corner) { return Engine::IsFinite({corner, 0}); });
}

Geometry ToGeometry(const Rings& polygon) {
  std::vector<GEOSGeometry*> rings;  // the polygon takes them over
  for (const Ring& ring : polygon) {
    // GEOS wants a closed ring, so the first corner is repeated at the end: three corners become
    // the positions 0, 1, 2, 0.
    GEOSCoordSequence* corners = GEOSCoordSeq_create_r(Context(), ring.size() + 1, 2);
    for (std::size_t i = 0; i <= ring.size(); ++i) {
      GEOSCoordSeq_setXY_r(Context(), corners, i, ring[i % ring.size()].x, ring[i % ring.size()].y);
    }
    rings.push_back(GEOSGeom_createLinearRing_r(Context(), corners));
  }
  // The front ring is the outline and the rest are holes, so the polygon must have at least one
  // ring.
  return Geometry(GEOSGeom_createPolygon_r(Context(), rings.front(), rings.data() + 1, rings.size() - 1));
}

// Clockwise.
Ring Corners(const GEOSGeometry* triangle) {
  const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(Context(), GEOSGetExteriorRing_r(Context(), triangle));
  Ring corners;
  for (unsigned i = 0; i < 3; ++i) {
    glm::dvec2 corner;
    GEOSCoordSeq_getXY_r(Context(), sequence, i, &corner.x, &corner.y);
    corners.emplace_back(corner);
  }
  // The corners (0, 0), (1, 0), (0, 1) have an area of +0.5 and are therefore reversed.
  if (SignedArea(corners) > 0) std::ranges::reverse(corners);
  return corners;
}

}  // namespace

double SignedArea(const Ring& ring) {
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const glm::dvec2 from = ring[i];
    const glm::dvec2 to = ring[(i + 1) % ring.size()];
    twice += from.x * to.y - to.x * from.y;
  }
  return twice / 2;
}

std::vector<std::uint32_t> Triangulate(const Rings& polygon) {
  if (polygon.empty() || !std::ranges::all_of(polygon, IsUsable)) return {};
  const Geometry geometry = ToGeometry(polygon);
  const Geometry triangles(geometry ? GEOSConstrainedDelaunayTriangulation_r(Context(), geometry.get()) : nullptr);
  if (!triangles) return {};

  // Floats survive the way through GEOS doubles unchanged, so an exact lookup works. Where two
  // corners share a position the first index is kept, yet the count still advances, so later
  // indices stay right.
  std::map<std::pair<float, float>, std::uint32_t> indexOf;
  std::uint32_t next = 0;
  for (const Ring& ring : polygon) {
    for (const Vec2& corner : ring) indexOf.emplace(std::pair(corner.x, corner.y), next++);
  }
  std::vector<std::uint32_t> indices;
  for (int i = 0; i < GEOSGetNumGeometries_r(Context(), triangles.get()); ++i) {
    for (const Vec2& corner : Corners(GEOSGetGeometryN_r(Context(), triangles.get(), i))) {
      const auto found = indexOf.find({corner.x, corner.y});
      // A corner that is not in the input has no index, so the whole result is dropped instead of
      // leaving a gap.
      if (found == indexOf.end()) return {};
      indices.push_back(found->second);
    }
  }
  return indices;
}

}  // namespace Corvendale::MapKit
