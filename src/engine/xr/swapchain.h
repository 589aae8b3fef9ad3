#pragma once

#include <vector>

#include "engine/render/gl/painter.h"
#include "engine/xr/runtime.h"

namespace Corvendale::Engine::Xr {

// The runtime's images for one eye, each as a surface with a depth buffer.
class Swapchain {
 public:
  Swapchain(const Session& session, const XrViewConfigurationView& view);
  ~Swapchain();
  Swapchain(const Swapchain&) = delete;
  Swapchain& operator=(const Swapchain&) = delete;

  // Waits until the next image may be drawn to.
  Surface Acquire();
  // Hands it back, for the frame's layer.
  XrSwapchainSubImage Release();

 private:
  int width;
  int height;
  Owned<XrSwapchain> swapchain{nullptr, xrDestroySwapchain};
  unsigned depth = 0;
  std::vector<unsigned> framebuffers;
};

}  // namespace Corvendale::Engine::Xr
