#pragma once

#include <memory>

#include "engine/display/display.h"

namespace Corvendale::Engine {

// A headset for `Xr`, and for `Auto` when a runtime offers one; else a window, or an off-screen display. Throws
// std::runtime_error, with a line for the user, if there is no such display.
std::unique_ptr<Display> OpenDisplay(const DisplayOptions& options);

}  // namespace Corvendale::Engine
