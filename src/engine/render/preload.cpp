/*
 * Gathers meshes and textures for early sending. Adding a mipmapped texture works out its whole
 * chain of smaller levels at once, on the calling thread, so that Submit only has to move the
 * finished batch into the current scene's queue.
 */
#include "engine/render/preload.h"

#include <algorithm>

#include "engine/scene/scene.h"

namespace Corvendale::Engine {
namespace {

Bitmap Halved(const Pixel* pixels, int width, int height) {
  Bitmap half{std::max(width / 2, 1), std::max(height / 2, 1)};
  half.pixels.resize(static_cast<std::size_t>(half.width) * half.height);
  // On a side of one pixel the offset is 0, so that pixel counts twice and nothing past the end is
  // read. An odd side loses its last column or row: a width of 5 gives 2, made from columns 0 to
  // 3.
  const int right = width > 1 ? 1 : 0;
  const int above = height > 1 ? width : 0;
  Pixel* next = half.pixels.data();
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      const Pixel* corner = pixels + 2 * (y * width + x);
      const auto mean = [&](std::uint8_t Pixel::*channel) {
        const int sum =
            corner[0].*channel + corner[right].*channel + corner[above].*channel + corner[above + right].*channel;
        // Adding 2 rounds to the nearest: a sum of 6 gives 2, not 1.
        return static_cast<std::uint8_t>((sum + 2) / 4);
      };
      *next++ = {mean(&Pixel::r), mean(&Pixel::g), mean(&Pixel::b), mean(&Pixel::a)};
    }
  }
  return half;
}

}  // namespace

void Preload::Add(const MeshPtr& mesh) {
  if (mesh && std::ranges::count(meshes, mesh) == 0) meshes.push_back(mesh);
}

void Preload::Add(const TexturePtr& texture) {
  if (!texture || std::ranges::count(pictures, texture, &Picture::texture) > 0) return;
  std::vector<Bitmap>& levels = pictures.emplace_back(Picture{texture}).smallerLevels;
  if (texture->Settings().filter != TextureFilter::Mipmapped || texture->Pixels().size() <= 1) return;
  levels.push_back(Halved(texture->Pixels().data(), texture->Width(), texture->Height()));
  // Ends at a single pixel: 5 × 3 gives 2 × 1, then 1 × 1.
  while (levels.back().pixels.size() > 1) {
    levels.push_back(Halved(levels.back().pixels.data(), levels.back().width, levels.back().height));
  }
}

void Preload::Submit() && {
  auto& queue = Scene::Current().System<PreloadQueue>();
  if (queue.isServed) queue.waiting.push_back(std::move(*this));
}

}  // namespace Corvendale::Engine
