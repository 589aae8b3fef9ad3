#pragma once

#include "engine/render/mesh.h"

namespace Corvendale::Engine {

// Both are painted in their vertices, reach this far from the origin, and list their triangles from far to near.
inline constexpr float kBackdropRadiusMetres = 1000;

// A lightly clouded sky over haze.
MeshData BuildSky();
// The sky over hills, woods and a meadow at height 0: what stands in for the real surroundings on a desktop.
MeshData BuildLandscape();

}  // namespace Corvendale::Engine
