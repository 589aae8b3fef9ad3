#include <array>
#include <stdexcept>

#define EGL_NO_X11
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "engine/display/screen_display.h"

namespace Corvendale::Engine {
namespace {

// A current context that needs no window system.
class SurfacelessContext {
 public:
  SurfacelessContext() {
    if (epoxy_has_egl() && epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
      display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
    }
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
      throw std::runtime_error("Cannot draw off screen: EGL has no surfaceless display");
    }
    constexpr std::array<EGLint, 3> kAttributes = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    eglBindAPI(EGL_OPENGL_ES_API);
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kAttributes.data());
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
      throw std::runtime_error("Cannot draw off screen: OpenGL ES 3 is not available");
    }
  }

  // The display stays initialised: terminating it would unload the driver under its own lasting allocations.
  ~SurfacelessContext() {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
  }

  SurfacelessContext(const SurfacelessContext&) = delete;
  SurfacelessContext& operator=(const SurfacelessContext&) = delete;

 private:
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

class OffscreenDisplay : public ScreenDisplay {
 public:
  OffscreenDisplay(int width, int height) : target(width, height) {
    SetSurface({resources.FramebufferOf(target), width, height});
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      throw std::runtime_error("Cannot draw off screen at this size");
    }
  }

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
