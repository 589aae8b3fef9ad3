#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/render/bitmap.h"
#include "engine/render/gl/gpu_resources.h"
#include "engine/render/gl/shader_program.h"

namespace Corvendale::Engine {

struct Preload;

// Where a view is drawn: a framebuffer with a depth buffer, all of it.
struct Surface {
  unsigned framebuffer = 0;
  int width = 0;
  int height = 0;
};

// Draws draw lists with OpenGL ES 3. The context must be current for as long as it exists.
class Painter {
 public:
  Painter();
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Sends the list, and whatever it uses that has changed, to the device.
  void Upload(const DrawList& list);
  void Upload(const Preload& preload);
  // Clears the surface and draws the list that was last uploaded. The result has premultiplied alpha.
  void Draw(const DrawList& list, const Surface& surface, const ViewUniforms& view, Color background);
  Surface SurfaceOf(const RenderTarget& target);
  // Opaque, as if over black.
  static Bitmap Read(const Surface& surface);

 private:
  enum Buffer { Instances, QuadVertices, QuadIndices, BufferCount };

  const ShaderProgram& ProgramFor(const Look& look);
  void DrawMeshes(const Batch& batch);

  GpuResources resources;
  std::vector<std::unique_ptr<ShaderProgram>> programs;
  std::array<unsigned, BufferCount> buffers{};
  unsigned quadArray = 0;
};

}  // namespace Corvendale::Engine
