#pragma once

#include "engine/scene/object.h"

namespace Corvendale::Engine {

// Shows each tracked hand's ray, with a ring on what it points at that closes during a pinch. The rays and rings are
// the descendants named "Ray" and "Cursor".
void BuildPointerVisuals(Object& object);

}  // namespace Corvendale::Engine
