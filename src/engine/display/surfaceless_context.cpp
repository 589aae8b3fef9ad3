/*
 * Makes an OpenGL ES 3 context current without any surface, so its user must draw into framebuffer
 * objects.
 */
#include "engine/display/surfaceless_context.h"

#include <array>
#include <stdexcept>

#define EGL_NO_X11
#include <epoxy/egl.h>

namespace Corvendale::Engine {

SurfacelessContext::SurfacelessContext() {
  // Without a display, EGL answers for the client as a whole, which is where platform extensions
  // are listed.
  if (epoxy_has_egl() && epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
  }
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    throw std::runtime_error("Cannot draw: EGL has no surfaceless display");
  }
  // The surface type must be given as 0: left out, it defaults to window support, which a
  // surfaceless display need not offer.
  constexpr std::array<EGLint, 5> kConfig = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  constexpr std::array<EGLint, 3> kContext = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  EGLint configCount = 0;
  eglChooseConfig(display, kConfig.data(), &config, 1, &configCount);
  // eglCreateContext makes a context for the API bound at that moment, so the binding comes first.
  eglBindAPI(EGL_OPENGL_ES_API);
  context = eglCreateContext(display, config, EGL_NO_CONTEXT, kContext.data());
  if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    throw std::runtime_error("Cannot draw: OpenGL ES 3 is not available");
  }
}

// The display stays initialised: terminating it would unload the driver under its own lasting allocations.
SurfacelessContext::~SurfacelessContext() {
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
}

}  // namespace Corvendale::Engine
