/*
 * Finds terrain height in two ways: at once, by casting down on colliders in the scene, or after a
 * wait, by asking a tileset for its most detailed data. The first gives a world y, the second a
 * height above the ellipsoid, so their results cannot be exchanged.
 */
#include "maps/globe/terrain_height.h"

#include "core/logging/engine_log.h"
#include "engine/physics/physics.h"

namespace Corvendale::Maps::SampleHeights {

using namespace Engine;

namespace {

constexpr float kSphereRadius = 0.25F;
constexpr float kSearchStep = 0.15F;

}  // namespace

// Casting from the top makes the first hit the highest ground. With a base y of 100 and a half
// span of 2000, the ray runs from 2100 down to -1900.
std::optional<float> TryGetHeightAtLatLon(const Vec3& basePos, float rayHalfSpan, LayerMask mask) {
  const Vec3 top = basePos + kUp * rayHalfSpan;
  const float length = 2 * rayHalfSpan;
  if (const auto hit = Raycast({top, kDown}, mask, length)) return hit->point.y;
  if (const auto hit = SphereCast({top, kDown}, kSphereRadius, mask, length)) {
    EngineLog::Warning("Fallback to spherecast");
    return hit->point.y;
  }
  EngineLog::Warning("Fallback to wider search");
  for (const Vec3& side : {kRight, kLeft, kForward, kBack}) {
    if (const auto hit = Raycast({top + side * kSearchStep, kDown}, mask, length)) return hit->point.y;
  }
  return std::nullopt;
}

Task<std::optional<double>> GetHeight(Location location, Ref<MapKit::Tileset> tileset) {
  if (!tileset) {
    EngineLog::Error("Terrain not set");
    co_return std::nullopt;
  }
  // Longitude comes first here, unlike in Location.
  const std::vector<MapKit::GlobePosition> places{{location.Longitude, location.Latitude}};
  const MapKit::SampleHeightResult result = co_await tileset->SampleHeightMostDetailed(places);
  // A warning counts as failure even if a sample came with it. One place was asked for, so the
  // front entry is its answer.
  if (result.warnings.empty() && result.sampleSuccess.front()) co_return result.positions.front().height;
  EngineLog::Info(result.warnings.empty() ? "Could not sample terrain at given position." : result.warnings.front());
  co_return std::nullopt;
}

}  // namespace Corvendale::Maps::SampleHeights
