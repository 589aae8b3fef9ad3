#pragma once

#include "tools/town/canvas.h"
#include "tools/town/town.h"

namespace Corvendale::Town {

// The unit vector towards the sun: east, north and up.
inline constexpr glm::vec3 kSun{-0.42F, -0.5F, 0.757F};

// The street map, without its names.
Canvas PaintStreetMap(const Model& town, Square area, int pixels);
// The view from straight above on a summer afternoon.
Canvas PaintImagery(const Model& town, Square area, int pixels);

}  // namespace Corvendale::Town
