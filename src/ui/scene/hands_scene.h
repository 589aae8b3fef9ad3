#pragma once

#include "engine/scene/object.h"

namespace Corvendale::Ui {

// What shows of the user's hands, and the menu at the palm.
void BuildHands(Engine::Object& hands);

}  // namespace Corvendale::Ui
