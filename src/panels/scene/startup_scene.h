#pragma once

#include "engine/scene/object.h"

namespace Corvendale::Panels {

// The licence, the login and the activities, on a panel that keeps itself before the user.
void BuildStartupPanel(Engine::Object& root);

}  // namespace Corvendale::Panels
