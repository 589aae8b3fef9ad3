#pragma once

#include "core/settings/app_config.h"

namespace Corvendale::App {

// Fills the current scene with the whole application. Throws if the services cannot be created.
void BuildScene(const AppConfig& config = {});

}  // namespace Corvendale::App
