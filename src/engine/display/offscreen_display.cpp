/*
 * Draws into a render target in a context without a window. The context is the first member, so
 * that it is current before the framebuffer is made and outlives the resources.
 */
#include <stdexcept>

#include <epoxy/gl.h>

#include "engine/display/screen_display.h"
#include "engine/display/surfaceless_context.h"

namespace Corvendale::Engine {
namespace {

class OffscreenDisplay : public ScreenDisplay {
 public:
  OffscreenDisplay(int width, int height) : target(width, height) {
    SetSurface({resources.FramebufferOf(target), width, height});
    // This asks about whichever framebuffer is bound, so FramebufferOf must leave the new one
    // bound.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      throw std::runtime_error("Cannot draw off screen at this size");
    }
  }

  // So the user's view is drawn only for a capture or when the renderer draws every frame.
  bool IsWatched() const override { return false; }
  // Nothing else holds the frames back to the pace at which they are drawn.
  void EndFrame(bool drawn) override {
    if (drawn) glFinish();
  }

 private:
  SurfacelessContext context;
  GpuResources resources;
  RenderTarget target;
};

}  // namespace

std::unique_ptr<Display> OpenOffscreen(int width, int height) {
  return std::make_unique<OffscreenDisplay>(width, height);
}

}  // namespace Corvendale::Engine
