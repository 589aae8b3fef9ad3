#pragma once

#include <optional>

#include "core/async/clock.h"
#include "core/async/signal.h"
#include "engine/display/display.h"
#include "engine/render/camera.h"

namespace Corvendale::Engine {

struct FrameCost {
  // Processor time of the main thread from the frame's start until the user's view is ready for its first draw call.
  Duration cpuTime{};
  // Of the user's view; a second eye repeats them.
  std::size_t drawCalls = 0;
  std::size_t triangles = 0;
  std::size_t linesRemade = 0;    // see DrawList::LinesRemade
  std::size_t linesFollowed = 0;  // see DrawList::LinesFollowed
  std::size_t linesMade = 0;      // see DrawList::LinesMade
};

// Runs the current scene's frames on a display. Every frame is culled, sorted and batched; it is drawn only if
// somebody would see it.
class FrameRenderer {
 public:
  explicit FrameRenderer(Display& display);

  void RunFrame();
  // Draws the scene again as it stands, without running a frame of it, as pictures to compare want.
  void DrawAgain();

  // Draws frames from now on even if nobody watches, so that their cost includes the uploads.
  void DrawEveryFrame() {
    drawsEveryFrame = true;
    sendsToDevice = true;
  }
  // Prepares every frame from now on as if it were drawn, but sends nothing to the device: what the main thread does
  // for a frame without the device's own work, for counting it where the device is far too slow.
  void PrepareEveryFrame() {
    drawsEveryFrame = true;
    sendsToDevice = false;
  }
  // Has the next frame drawn and its first view kept.
  void RequestCapture() { captureRequested = true; }
  std::optional<Bitmap> TakeCapture() { return std::exchange(capture, std::nullopt); }
  // The size of the first view, in pixels.
  Vec2 ViewPixels() const;

  Signal<const FrameCost&> OnFrame;

 private:
  void Render();
  void RenderToTarget(Camera& camera);
  void RenderUserView(Camera& camera);
  DrawList::Backdrop BackdropOf(const Camera& camera) const;

  Display& display;
  Painter painter;
  DrawList list;
  Mesh sky;
  Mesh landscape;
  bool drawsEveryFrame = false;
  bool drawsThisFrame = false;
  bool sendsToDevice = true;
  bool captureRequested = false;
  std::optional<Bitmap> capture;
  Duration cpuTimeAtStart{};
  FrameCost cost;
  Subscription rendering;
};

}  // namespace Corvendale::Engine
