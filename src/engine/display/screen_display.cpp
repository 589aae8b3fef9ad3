/*
 * Paces frames by sleeping and fits the single view's field of view to its surface.
 */
#include "engine/display/screen_display.h"

#include <thread>

#include "engine/scene/frame.h"

namespace Corvendale::Engine {

void ScreenDisplay::BeginFrame() {
  // A late frame starts at once and the schedule goes on from there, so no burst of short frames
  // follows.
  nextFrameAt = std::max(nextFrameAt + FromSeconds(Time::kFixedDelta), std::chrono::steady_clock::now());
  std::this_thread::sleep_until(nextFrameAt);
}

void ScreenDisplay::SetSurface(const Surface& surface) {
  view.surface = surface;
  view.fieldOfView = FieldOfView::Centred(kFieldOfViewDeg, static_cast<float>(surface.width) / surface.height);
}

}  // namespace Corvendale::Engine
