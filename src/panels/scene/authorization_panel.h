#pragma once

#include "engine/scene/object.h"

namespace Corvendale::Panels {

// Adds the login pages as a column without a backing, 0.40 m wide or as wide as the panel that `slot` belongs to.
// Typing needs the scene's KeyboardHandler.
void BuildAuthorizationPanel(Engine::Object& slot);

}  // namespace Corvendale::Panels
