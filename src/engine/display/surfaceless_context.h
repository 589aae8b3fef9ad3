#pragma once

namespace Corvendale::Engine {

// A current OpenGL ES 3 context that needs no window system. Throws, with a line for the user, if there is none.
class SurfacelessContext {
 public:
  SurfacelessContext();
  ~SurfacelessContext();
  SurfacelessContext(const SurfacelessContext&) = delete;
  SurfacelessContext& operator=(const SurfacelessContext&) = delete;

  // EGL's handles.
  void* display = nullptr;
  void* config = nullptr;
  void* context = nullptr;
};

}  // namespace Corvendale::Engine
