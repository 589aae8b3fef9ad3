/*
 * Opens the display that the options ask for: Auto and Window both give a window, and Xr throws
 * before anything is opened.
 */
#include "engine/display/display.h"

#include <stdexcept>

#include "engine/display/screen_display.h"

namespace Corvendale::Engine {

std::unique_ptr<Display> OpenDisplay(const DisplayOptions& options) {
  if (options.kind == DisplayKind::Xr) throw std::runtime_error("No headset is available");
  const auto open = options.kind == DisplayKind::Offscreen ? OpenOffscreen : OpenWindow;
  return open(options.width, options.height);
}

}  // namespace Corvendale::Engine
