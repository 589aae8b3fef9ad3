#pragma once

#include "engine/scene/object.h"

namespace Corvendale::Demo {

// A camera drone of about a metre across, with its DroneModelInfo. It stands on the object's origin, its nose to +z.
void BuildQuadcopter(Engine::Object& model);

// Four arcs that face the viewer and make a far model easy to find.
void BuildBracketRing(Engine::Object& ring);

}  // namespace Corvendale::Demo
