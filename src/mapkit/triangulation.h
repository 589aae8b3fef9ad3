#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

namespace Corvendale::MapKit {

// Corners as (east, north). The last is not a repeat of the first.
using Ring = std::vector<Engine::Vec2>;
// The outline, then its holes.
using Rings = std::vector<Ring>;

// Positive if the ring runs counter-clockwise.
double SignedArea(const Ring& ring);

// Triangles that fill the polygon and face up, as indices into the corners of all rings in order. The rings may run
// either way. There are none if the polygon cannot be filled. Any thread.
std::vector<std::uint32_t> Triangulate(const Rings& polygon);

}  // namespace Corvendale::MapKit
