#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "core/async/clock.h"
#include "engine/display/frame_renderer.h"
#include "engine/render/bitmap.h"
#include "engine/scene/scene.h"

namespace Corvendale::Testing {

// The whole application off screen at 1280x720 on a stepped clock, its world calibrated with the user at the origin
// facing north and the anchor 5 m ahead. The EULA, the activity and the like are the caller's, in the user data.
class WholeApplication {
 public:
  static constexpr int kFramesPerSecond = 72;
  // The label of a benchmark whose frames are paced: scripts/bench then shows its CPU time, not its wall time.
  static constexpr const char* kPaced = "paced";

  WholeApplication();
  ~WholeApplication();
  WholeApplication(const WholeApplication&) = delete;
  WholeApplication& operator=(const WholeApplication&) = delete;

  // Each frame first calls `arrivals` with its number, counted from the start, to publish what arrives in it.
  void RunFrames(int count, const std::function<void(std::size_t frame)>& arrivals = {});

  // The picture of the frame that `runFrame` runs.
  Engine::Bitmap Capture(const std::function<void()>& runFrame);
  // Draws the scene again as it stands, without running a frame of it, and gives the picture.
  Engine::Bitmap DrawAgain();

  Engine::Scene& Scene() { return scene; }
  Engine::Simulator& User() { return display->SimulatedUser(); }
  Engine::FrameRenderer& Renderer() { return renderer; }

 private:
  SteppedClock clock;
  Engine::Scene scene;
  const std::unique_ptr<Engine::Display> display;
  Engine::FrameRenderer renderer;
  std::size_t frame = 0;
};

}  // namespace Corvendale::Testing
