#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/town/landscape.h"

namespace Corvendale::Town {

// A picture of a square of ground, north up, painted in metres with smooth edges.
class Canvas {
 public:
  Canvas(Square area, int size) : area(area), size(size), pixels(static_cast<std::size_t>(size) * size) {}

  const Square& Area() const { return area; }
  int Size() const { return size; }
  float MetresPerPixel() const { return area.size / size; }
  Point PointAt(float column, float row) const { return area.southWest + Point(column, size - row) * MetresPerPixel(); }
  Rgb& At(int column, int row) { return pixels[row * size + column]; }
  const Rgb& At(int column, int row) const { return pixels[row * size + column]; }
  bool IsNear(Point point, float metres) const;

  // The corners run counter-clockwise. `grow` moves the edges outwards, in metres.
  void FillConvex(std::span<const Point> corners, Rgb colour, float opacity = 1, float grow = 0);
  // With round ends.
  void Stroke(Point from, Point to, float width, Rgb colour, float opacity = 1);
  void Disc(Point centre, float radius, Rgb colour, float opacity = 1) {
    Stroke(centre, centre, 2 * radius, colour, opacity);
  }

  // Paints the pixels between two corners by `coverage(Point)`, which is cut to the range from 0 to 1.
  template <class Coverage>
  void Paint(Point low, Point high, Rgb colour, float opacity, Coverage coverage) {
    const Span span = PixelsBetween(low, high);
    for (int row = span.top; row < span.bottom; ++row) {
      for (int column = span.left; column < span.right; ++column) {
        const float covered = coverage(PointAt(column + 0.5F, row + 0.5F));
        if (covered > 0) At(column, row) += (colour - At(column, row)) * (opacity * (covered < 1 ? covered : 1));
      }
    }
  }

  // Three bytes a pixel, from the top row down.
  std::vector<std::uint8_t> Bytes() const;

 private:
  struct Span {
    int left, top, right, bottom;
  };

  Span PixelsBetween(Point low, Point high) const;

  Square area;
  int size;
  std::vector<Rgb> pixels;
};

}  // namespace Corvendale::Town
