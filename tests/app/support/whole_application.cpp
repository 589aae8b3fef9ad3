/*
 * Builds the application scene on an offscreen display, steps it frame by frame on its own clock
 * and shuts it down again. The constructor runs a second of frames before it sends the anchor
 * events. A capture is requested before its frame runs and taken after it.
 */
#include "tests/app/support/whole_application.h"

#include <stdexcept>

#include "app/scene/application_scene.h"
#include "engine/host/open_display.h"
#include "engine/input/simulator.h"
#include "engine/scene/frame.h"
#include "services/events/application_events.h"
#include "services/events/calibration_events.h"
#include "services/services.h"

namespace Corvendale::Testing {

using namespace Engine;

WholeApplication::WholeApplication()
    : display(OpenDisplay({.kind = DisplayKind::Offscreen, .width = 1280, .height = 720})), renderer(*display) {
  App::BuildScene();
  display->SimulatedUser().PlaceHead({0, 1.7F, 0}, 0, 15);
  RunFrames(kFramesPerSecond);
  Services::Send(WorldAnchorPositionSetEvent(Vec3(0, 0, 5)));
  Services::Send(WorldAnchorOrientationSetEvent(0));
}

WholeApplication::~WholeApplication() {
  Services::Send(InAppRequestQuitEvent(InAppRequestQuitEvent::QuitReason::UserInitiated));
  scene.Shutdown();
  Services::Reset();
}

void WholeApplication::RunFrames(int count, const std::function<void(std::size_t frame)>& arrivals) {
  // The member `frame` keeps counting between calls: the constructor uses 0 to 71, so a test's
  // first arrival gets 72.
  for (int left = count; left > 0; --left, ++frame) {
    clock.Advance(FromSeconds(Time::kFixedDelta));
    if (arrivals) arrivals(frame);
    renderer.RunFrame();
  }
}

Bitmap WholeApplication::Capture(const std::function<void()>& runFrame) {
  renderer.RequestCapture();
  runFrame();
  // Empty if `runFrame` drew nothing.
  std::optional<Bitmap> picture = renderer.TakeCapture();
  if (!picture) throw std::logic_error("The frame was not drawn");
  return std::move(*picture);
}

Bitmap WholeApplication::DrawAgain() {
  return Capture([this] { renderer.DrawAgain(); });
}

}  // namespace Corvendale::Testing
