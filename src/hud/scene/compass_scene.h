#pragma once

#include "engine/scene/object.h"

namespace Corvendale::Hud {

// Puts the ring with its eight warning segments around the belt's map, which it then turns. The map lies at the origin
// of its parent's xz plane, and the ring's outer radius is in that parent's units.
void BuildCompassRing(Engine::Object& map, float radius);

// Adds a dial to a column that is fixed to the head, for the views in which the real surroundings are out of sight.
void AddSmallCompass(Engine::Object& column);

// The mark on the ground where the drone was placed. `floor` has its z to true north.
void BuildFloorCompass(Engine::Object& floor);

}  // namespace Corvendale::Hud
