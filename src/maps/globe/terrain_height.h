#pragma once

#include <optional>

#include "mapkit/globe/tileset.h"

// The height of the terrain: by rays on what is in the scene, or by asking a tileset.

namespace Corvendale::Maps::SampleHeights {

// The world y of the highest ground within `rayHalfSpan` above or below a point. A gap between tiles does not stop it.
std::optional<float> TryGetHeightAtLatLon(const Engine::Vec3& basePos, float rayHalfSpan, Engine::LayerMask mask);

// Metres above the ellipsoid. Empty, with the reason logged, if the tileset has no answer.
Task<std::optional<double>> GetHeight(Location location, Engine::Ref<MapKit::Tileset> tileset);

}  // namespace Corvendale::Maps::SampleHeights
