/*
 * Turns a canvas into packed pixels and a chain of copies, each half the size of the one before,
 * down to a single pixel.
 */
#include "tools/demo_clip/picture.h"

#include <glm/common.hpp>

namespace Corvendale::Town {

Pixel ToPixel(Rgb colour) {
  // Clamping first keeps a channel from spilling into its neighbour.
  const glm::uvec3 bytes(glm::clamp(colour, 0.0F, 255.0F));
  return bytes.r << 16U | bytes.g << 8U | bytes.b;
}

Picture::Picture(const Canvas& canvas) : area(canvas.Area()), texelsPerMetre(1 / canvas.MetresPerPixel()) {
  std::vector<Pixel> pixels;
  // Reads the rows from last to first because a level is stored from the south up.
  for (int row = canvas.Size() - 1; row >= 0; --row) {
    for (int column = 0; column < canvas.Size(); ++column) pixels.push_back(ToPixel(canvas.At(column, row)));
  }
  // A size of 1024 gives eleven levels. At size 1 the inner loop does not run, and halving ends
  // the outer one.
  for (int size = canvas.Size(); size > 0; size /= 2) {
    std::vector<Pixel> halved;
    for (int row = 0; row + 1 < size; row += 2) {
      for (int column = 0; column < size; column += 2) {
        const Pixel* block = &pixels[row * size + column];
        halved.push_back(Mix(Mix(block[0], block[1], 0.5F), Mix(block[size], block[size + 1], 0.5F), 0.5F));
      }
    }
    levels.push_back({size, size / area.size, std::move(pixels)});
    pixels = std::move(halved);
  }
}

}  // namespace Corvendale::Town
