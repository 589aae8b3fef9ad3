/*
 * Tries a headset for `Xr` and `Auto`, and opens a screen display when `Auto` finds none or
 * another kind is asked for.
 */
#include "engine/host/open_display.h"

#include "engine/display/screen_display.h"
#include "engine/xr/headset_display.h"

namespace Corvendale::Engine {

std::unique_ptr<Display> OpenDisplay(const DisplayOptions& options) {
  if (options.kind == DisplayKind::Xr || options.kind == DisplayKind::Auto) {
    // `Auto` swallows NoHeadset alone; other exceptions escape.
    try {
      return OpenHeadset();
    } catch (const NoHeadset&) {
      if (options.kind == DisplayKind::Xr) throw;
    }
  }
  const auto open = options.kind == DisplayKind::Offscreen ? OpenOffscreen : OpenWindow;
  return open(options.width, options.height);
}

}  // namespace Corvendale::Engine
