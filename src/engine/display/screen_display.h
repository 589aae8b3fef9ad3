#pragma once

#include "core/async/clock.h"
#include "engine/display/display.h"
#include "engine/input/simulator.h"

namespace Corvendale::Engine {

// A display with one view and a simulated user, at up to 72 frames a second.
class ScreenDisplay : public Display {
 public:
  static constexpr float kFieldOfViewDeg = 60;

  void BeginFrame() override;
  std::span<const DisplayView> Views() final { return {&view, 1}; }
  bool HasPassthrough() const final { return false; }
  Simulator& SimulatedUser() final { return user; }

 protected:
  void SetSurface(const Surface& surface);

 private:
  Simulator user;
  DisplayView view;
  Instant nextFrameAt;
};

std::unique_ptr<Display> OpenWindow(int width, int height);
std::unique_ptr<Display> OpenOffscreen(int width, int height);

}  // namespace Corvendale::Engine
