/*
 * Turns picture tiles into bitmaps and Terrain-RGB tiles into a grid of ground heights. Both start
 * in DecodePicture, which refuses unusable bytes; Sample then reads a window of the picture with
 * bilinear blending, so that a tile can be cut from an ancestor's picture. Imagery that needs the
 * whole picture skips that step. A decoded Relief answers HeightAt and shapes BuildMesh from the
 * same heights.
 */
#include "mapkit/flat/raster_tile.h"

#include <algorithm>

#include <fmt/format.h>

#include "mapkit/streaming.h"

namespace Corvendale::MapKit {
namespace {

using Engine::Bitmap;
using Engine::Pixel;
using Engine::Vec2;

// Between the values at whole coordinates of a grid of at least two by two; beyond its edge the slope goes on.
template <class ValueAt>
auto Interpolate(Vec2 place, glm::ivec2 size, ValueAt valueAt) {
  // Stopping at size - 2 keeps x + 1 inside the grid, while `across` is free to pass 0 or 1. On
  // 256 pixels a place of 255.5 gives x = 254 and across = 1.5.
  const int x = std::clamp(static_cast<int>(place.x), 0, size.x - 2);
  const int y = std::clamp(static_cast<int>(place.y), 0, size.y - 2);
  const float across = place.x - x;
  return glm::mix(glm::mix(valueAt(x, y), valueAt(x + 1, y), across),
                  glm::mix(valueAt(x, y + 1), valueAt(x + 1, y + 1), across), place.y - y);
}

// `place` runs from 0 to 1 over the window, from its top left corner.
template <class Convert>
auto Sample(const Bitmap& picture, TileWindow window, Vec2 place, Convert convert) {
  // Pixel values sit at pixel centres, hence the half: over a whole 256-pixel picture, place 0
  // becomes -0.5 and place 1 becomes 255.5.
  const Vec2 pixel((window.left + place.x * window.size) * picture.width - 0.5,
                   (window.top + place.y * window.size) * picture.height - 0.5);
  return Interpolate(pixel, {picture.width, picture.height}, [&](int x, int y) { return convert(picture.At(x, y)); });
}

Bitmap DecodePicture(std::string_view bytes) {
  // Four times what a tile of the usual 256 pixels has; larger ones would only take memory, not show more.
  constexpr int kLargestSide = 1024;
  auto picture = Engine::DecodeImage(bytes, kLargestSide);
  if (!picture || picture->width < 2 || picture->height < 2) {
    throw FormatError(fmt::format("The tile is no PNG or JPEG picture of 2 to {} pixels a side", kLargestSide));
  }
  return std::move(*picture);
}

// Sample converts pixels before it blends them, because blended channels would give false heights
// where a lower byte wraps round. The channels form one 24-bit number: (1, 134, 160) is 100000
// steps, or 0 m.
float Metres(Pixel pixel) {
  constexpr double kBaseMetres = -10000;
  constexpr double kStepMetres = 0.1;
  constexpr double kLowestLandMetres = -450;  // below it lie the sea floor and "no data"
  const double metres = kBaseMetres + kStepMetres * (pixel.r << 16 | pixel.g << 8 | pixel.b);
  return metres < kLowestLandMetres ? 0 : static_cast<float>(metres);
}

}  // namespace

Bitmap DecodeImagery(std::string_view bytes, TileWindow window) {
  constexpr int kEnlargedPixels = 256;
  Bitmap picture = DecodePicture(bytes);
  if (window.size == 1) return picture;
  Bitmap part{kEnlargedPixels, kEnlargedPixels, std::vector<Pixel>(kEnlargedPixels * kEnlargedPixels)};
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      const Vec2 place((x + 0.5F) / part.width, (y + 0.5F) / part.height);
      const auto channel = [&](std::uint8_t Pixel::*which) {
        const float value = Sample(picture, window, place, [which](Pixel pixel) -> float { return pixel.*which; });
        // The slope carried on past the picture's edge can leave 0 to 255, and the cast cuts off
        // fractions, so the value is rounded and clamped.
        return static_cast<std::uint8_t>(std::clamp(value + 0.5F, 0.0F, 255.0F));
      };
      part.At(x, y) = {channel(&Pixel::r), channel(&Pixel::g), channel(&Pixel::b), 255};
    }
  }
  return part;
}

Bitmap NeutralGrid() {
  constexpr int kPixels = 256;
  constexpr int kCellPixels = 32;
  constexpr Pixel kGround{58, 64, 72, 255};
  constexpr Pixel kLine{92, 100, 110, 255};
  Bitmap grid{kPixels, kPixels, std::vector<Pixel>(kPixels * kPixels, kGround)};
  for (int line = 0; line < kPixels; line += kCellPixels) {
    for (int i = 0; i < kPixels; ++i) grid.At(line, i) = grid.At(i, line) = kLine;
  }
  return grid;
}

Relief Relief::Decode(std::string_view bytes, TileWindow window, float exaggeration) {
  const Bitmap picture = DecodePicture(bytes);
  Relief relief;
  // Pictures run from the north down and heights from the south up, so the last row comes first.
  for (int row = kCells; row >= 0; --row) {
    for (int column = 0; column <= kCells; ++column) {
      relief.heights.push_back(exaggeration * Sample(picture, window, Vec2(column, row) / float{kCells}, Metres));
    }
  }
  return relief;
}

float Relief::HeightAt(Vec2 place) const {
  if (IsFlat()) return 0;
  return Interpolate(glm::clamp(place, 0.0F, 1.0F) * float{kCells}, glm::ivec2(kCells + 1),
                     [this](int x, int y) { return heights[y * (kCells + 1) + x]; });
}

Engine::MeshData Relief::BuildMesh(float edge) const {
  const int cells = IsFlat() ? 1 : kCells;
  Engine::MeshData mesh = Engine::Primitives::Grid(Vec2(edge), cells, cells);
  // This needs Grid to number its vertices in the order of `heights`. Flat ground has none, so its
  // single cell stays as Grid made it.
  for (std::size_t i = 0; i < heights.size(); ++i) mesh.positions[i].y = heights[i];
  mesh.RecalculateNormals();
  return mesh;
}

}  // namespace Corvendale::MapKit
