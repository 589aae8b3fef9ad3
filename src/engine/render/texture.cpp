/*
 * Sizes a texture's pixel storage and builds a render target's colour and depth attachments, which
 * have dimensions but no pixels.
 */
#include "engine/render/texture.h"

#include <algorithm>

namespace Corvendale::Engine {

Texture::Texture(int width, int height, TextureSettings settings)
    : picture{std::max(width, 0), std::max(height, 0)}, settings(settings) {
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
}

Texture::Texture(Bitmap bitmap, TextureSettings settings) : picture(std::move(bitmap)), settings(settings) {
  picture.FlipVertically();
}

RenderTarget::RenderTarget(int width, int height)
    : color(Attachment(width, height, {})),
      depth(Attachment(width, height, {.format = TextureFormat::Depth, .filter = TextureFilter::Point})) {}

TexturePtr RenderTarget::Attachment(int width, int height, TextureSettings settings) {
  auto texture = std::make_shared<Texture>(0, 0, settings);
  // Constructed at 0 by 0 and sized afterwards, so no pixel memory is allocated however large the
  // target; neither side goes below 1.
  texture->picture.width = std::max(width, 1);
  texture->picture.height = std::max(height, 1);
  return texture;
}

}  // namespace Corvendale::Engine
