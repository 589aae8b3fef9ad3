#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/bitmap.h"
#include "engine/render/gpu_backed.h"

namespace Corvendale::Engine {

enum class TextureFormat {
  Rgba,
  Bgra,   // as video frames come; the fourth byte is ignored
  Depth,  // of a render target: the red channel runs from 0 at the near plane to 1 at the far one
};
enum class TextureFilter { Point, Linear, Mipmapped };
enum class TextureWrap { Clamp, Repeat };

struct TextureSettings {
  TextureFormat format = TextureFormat::Rgba;
  TextureFilter filter = TextureFilter::Linear;
  TextureWrap wrapU = TextureWrap::Clamp;
  TextureWrap wrapV = TextureWrap::Clamp;
};

class Texture;
using TexturePtr = std::shared_ptr<Texture>;

// A picture for materials. Row 0 lies at v = 0, the bottom. Any thread may create one; once in the scene it is the
// main thread's, except that a worker may fill Bytes() between two uploads, that is, before Apply.
class Texture : public GpuBacked {
 public:
  // Transparent black.
  Texture(int width, int height, TextureSettings settings = {});
  // Upright: the bitmap's top row lies at v = 1.
  explicit Texture(Bitmap bitmap, TextureSettings settings = {.filter = TextureFilter::Mipmapped});

  int Width() const { return picture.width; }
  int Height() const { return picture.height; }
  const TextureSettings& Settings() const { return settings; }

  // Empty for a render target's textures, which exist only on the graphics device.
  std::span<Pixel> Pixels() { return picture.pixels; }
  std::span<const Pixel> Pixels() const { return picture.pixels; }
  std::span<std::byte> Bytes() { return std::as_writable_bytes(Pixels()); }
  Pixel& At(int x, int y) { return picture.At(x, y); }
  // Shows what was written since the last call. Allocates nothing, so it serves for every frame of a video.
  void Apply() { MarkChanged(); }
  // Shows `pixels` without copying them, and leaves the previous picture there. False if their number differs.
  bool Exchange(std::vector<Pixel>& pixels) {
    if (pixels.size() != picture.pixels.size()) return false;
    picture.pixels.swap(pixels);
    MarkChanged();
    return true;
  }

 private:
  friend class RenderTarget;

  Bitmap picture;
  TextureSettings settings;
};

// What a camera draws into when it is not the user's view.
class RenderTarget : public GpuBacked {
 public:
  RenderTarget(int width, int height);

  int Width() const { return color->Width(); }
  int Height() const { return color->Height(); }
  const TexturePtr& ColorTexture() const { return color; }
  const TexturePtr& DepthTexture() const { return depth; }

 private:
  static TexturePtr Attachment(int width, int height, TextureSettings settings);

  TexturePtr color;
  TexturePtr depth;
};

}  // namespace Corvendale::Engine
