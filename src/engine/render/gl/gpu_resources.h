#pragma once

#include <memory>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace Corvendale::Engine {

// Whether the current context draws on the processor, where multisampling and anisotropic filtering cost too much.
bool IsSoftwareRenderer();

// The graphics device's copies of meshes, textures, render targets and the glyph atlas. Binding one brings it up to
// date first. The context must be current for as long as this exists.
class GpuResources {
 public:
  GpuResources() = default;
  ~GpuResources();
  GpuResources(const GpuResources&) = delete;
  GpuResources& operator=(const GpuResources&) = delete;

  // As the vertex array.
  void Bind(const Mesh& mesh);
  // Null reads as black.
  // Mip levels that are not given are worked out by the device.
  void Bind(const Texture* texture, int unit, std::span<const Bitmap> smallerLevels = {});
  void BindGlyphAtlas(int unit);
  unsigned FramebufferOf(const RenderTarget& target);

  // Frees the copies of resources that no longer exist.
  void FreeOrphans();

 private:
  GpuCopy& CopyOf(const GpuBacked& resource, GpuCopy::Kind kind);

  std::vector<std::shared_ptr<GpuCopy>> copies;
  unsigned atlas = 0;
  std::size_t atlasImageCount = 0;
  int atlasFinishedRows = 0;
};

}  // namespace Corvendale::Engine
