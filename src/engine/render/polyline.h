#pragma once

#include <cstddef>
#include <span>

#include "engine/render/renderers.h"

namespace Corvendale::Engine {

// Moves the line's first points. Their number stays: further ones are ignored.
void SetPoints(LineRenderer& line, std::span<const Vec3> points);

// In the space of the line's points, without the closing segment of a loop.
float Length(const LineRenderer& line);
// The length through the first `count` points.
float LengthToPoint(const LineRenderer& line, std::size_t count);

}  // namespace Corvendale::Engine
