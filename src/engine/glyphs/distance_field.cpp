/*
 * Turns closed outlines into a field of signed distances, one byte for each texel. For every edge
 * it first lowers the squared distances of the texels nearby, then notes the rows that the edge
 * crosses. A final sweep along each row sums the crossings into a winding number, which tells
 * inside from outside, and scales the distance to a byte.
 */
#include "engine/glyphs/distance_field.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvendale::Engine {
namespace {

// The first texel whose centre lies at or after `position`, kept within [0, count].
int TexelAfter(float position, int count) { return std::clamp(static_cast<int>(std::ceil(position - 0.5F)), 0, count); }

// Lowers the squared distances of the texels within `spread` of the edge.
void MeasureEdge(const Edge& edge, float spread, const FieldArea& area, std::vector<float>& squared) {
  const float dx = edge.toX - edge.fromX;
  const float dy = edge.toY - edge.fromY;
  const float lengthSquared = dx * dx + dy * dy;
  // An edge without length would divide by zero below. In a closed outline its neighbours cover
  // the same point.
  if (lengthSquared == 0) return;
  // With a left end at 3.2 and a spread of 2 the range starts at texel 1, whose centre 1.5 is the
  // first at or after 1.2.
  const int left = TexelAfter(std::min(edge.fromX, edge.toX) - spread, area.width);
  const int right = TexelAfter(std::max(edge.fromX, edge.toX) + spread, area.width);
  const int top = TexelAfter(std::max(edge.fromY, edge.toY) + spread, area.height);
  for (int y = TexelAfter(std::min(edge.fromY, edge.toY) - spread, area.height); y < top; ++y) {
    for (int x = left; x < right; ++x) {
      const float px = x + 0.5F - edge.fromX;
      const float py = y + 0.5F - edge.fromY;
      // The nearest point of the edge's line, held between its two ends.
      const float along = std::clamp((px * dx + py * dy) / lengthSquared, 0.0F, 1.0F);
      const float offX = px - along * dx;
      const float offY = py - along * dy;
      float& nearest = squared[y * area.width + x];
      nearest = std::min(nearest, offX * offX + offY * offY);
    }
  }
}

// Notes in every row where the edge crosses it, and in which direction.
void CountCrossings(const Edge& edge, const FieldArea& area, std::vector<int>& crossings) {
  const int top = TexelAfter(std::max(edge.fromY, edge.toY), area.height);
  // The upper bound is excluded, so a corner shared by two edges counts once: of edges from 1 to
  // 2.5 and from 2.5 to 4, only the second takes row 2, whose centre is 2.5. A level edge gets no
  // rows, which also keeps the division from zero.
  for (int y = TexelAfter(std::min(edge.fromY, edge.toY), area.height); y < top; ++y) {
    const float along = (y + 0.5F - edge.fromY) / (edge.toY - edge.fromY);
    const int x = TexelAfter(edge.fromX + along * (edge.toX - edge.fromX), area.width);
    // A crossing left of the area is clamped to column 0 and still counts for the whole row; one
    // beyond the right end affects no texel.
    if (x < area.width) crossings[y * area.width + x] += edge.toY > edge.fromY ? 1 : -1;
  }
}

}  // namespace

void DrawDistanceField(std::span<const Edge> edges, float spread, const FieldArea& area) {
  // Starting at the square of the spread caps the distance, so texels farther away come out as
  // exactly 0 or 255.
  std::vector<float> squared(static_cast<std::size_t>(area.width) * area.height, spread * spread);
  std::vector<int> crossings(squared.size());
  for (const Edge& edge : edges) {
    MeasureEdge(edge, spread, area, squared);
    CountCrossings(edge, area, crossings);
  }
  for (int y = 0; y < area.height; ++y) {
    int winding = 0;
    for (int x = 0; x < area.width; ++x) {
      winding += crossings[y * area.width + x];
      // Any winding but zero is inside, so overlapping contours of one direction merge. With a
      // spread of 4, a distance of 2 gives 191 inside and 64 outside, and a texel on the edge
      // gives 128.
      const float inward = std::sqrt(squared[y * area.width + x]) / (winding != 0 ? spread : -spread);
      area.first[y * area.stride + x] = static_cast<std::uint8_t>(std::lround((inward + 1) / 2 * 255));
    }
  }
}

}  // namespace Corvendale::Engine
