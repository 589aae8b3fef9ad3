/*
 * Tests positions against the visible map area and finds the nearest edge point for those outside.
 * The big map uses the instance's rectangle; the small map needs only the fixed Radius, so its
 * helpers are static.
 */
#include "services/events/map_events.h"

#include <algorithm>

namespace Corvendale {

using Engine::Approximately;
using Engine::Vec2;
using Engine::Vec3;

bool MapExtentEvent::IsWithinExtent(const Vec3& position, bool isBigMapVisible) const {
  return isBigMapVisible ? IsWithinExtent(position.x, position.z) : IsWithinSmallMap(position);
}

bool MapExtentEvent::IsWithinExtent(float x, float z) const { return MinX <= x && x <= MaxX && MinZ <= z && z <= MaxZ; }

bool MapExtentEvent::IsWithinSmallMap(const Vec3& position) { return Engine::Length(position) < Radius; }

Vec2 MapExtentEvent::ClosestPointOnSmallMap(const Vec3& position) {
  // Height is dropped before normalising so that the result lies on the rim: (3, 1, 4) gives
  // (0.15, 0.2).
  const Vec3 onRim = Engine::Normalized(Engine::WithY(position, 0)) * Radius;
  return {onRim.x, onRim.z};
}

// Corners fall to the x tests: with bounds 0..2 and 0..1, (3, 5) gives (2, 1).
Vec2 MapExtentEvent::ClosestPointOnBigMap(const Vec3& position) const {
  const float clampedZ = std::max(MinZ, std::min(position.z, MaxZ));
  if (position.x <= MinX) return {MinX, clampedZ};
  if (position.x >= MaxX) return {MaxX, clampedZ};
  return {position.x, position.z < MinZ ? MinZ : MaxZ};
}

bool MapExtentEvent::operator==(const MapExtentEvent& other) const {
  // An empty extent differs from a real one whose bounds are all zero.
  return HasValue == other.HasValue && Approximately(MinX, other.MinX) && Approximately(MaxX, other.MaxX) &&
         Approximately(MinZ, other.MinZ) && Approximately(MaxZ, other.MaxZ);
}

}  // namespace Corvendale
