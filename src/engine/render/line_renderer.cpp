#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/renderers.h"

namespace Corvendale::Engine {
namespace {

constexpr int kMostHalvings = 14;
// Corners sharper than this (120°) get no mitre, which would be a long spike.
constexpr float kSharpestMitreCosine = -0.5F;
// Points that lie this close to the straight line between their neighbours, in pixels, are not drawn as corners.
constexpr float kStraightPixels = 0.125F;
// A straightened stretch is at most this share of its distance from the viewer long, so its pixels are about as large
// all along it, and at most this many points.
constexpr float kLongestStraightShare = 0.25F;
constexpr std::size_t kMostStraightened = 32;
// Pieces of a line out of view are left out.
constexpr std::size_t kPiecePoints = 16;

// A place on the line's middle, with what it looks like there.
struct Corner {
  Vec3 position;
  float share = 0;  // 0 at the first point, 1 at the last
  float metres = 0;
  float half = 0;   // the half width that is drawn
  float reach = 0;  // the same with a pixel for the fringe that is smoothed
  Pixel color;
};

Vec3 Mitre(const Vec3& side, const Vec3& neighbour) {
  const float cosine = Dot(side, neighbour);
  return cosine < kSharpestMitreCosine ? side : (side + neighbour) / (1 + cosine);
}

float SquaredDistanceToChord(const Vec3& point, const Vec3& from, const Vec3& to) {
  const Vec3 chord = to - from;
  const Vec3 offset = point - from;
  const float lengthSquared = Dot(chord, chord);
  const float along = lengthSquared > 0 ? std::clamp(Dot(offset, chord) / lengthSquared, 0.0F, 1.0F) : 0;
  const Vec3 across = offset - chord * along;
  return Dot(across, across);
}

// The points of lines drawn in the object's space, in world space; kept from line to line.
std::vector<Vec3>& WorldPoints() {
  thread_local std::vector<Vec3> points;
  return points;
}

// Turns one line into quads for one viewpoint.
class Ribbon {
 public:
  Ribbon(const LineRenderer& line, DrawList& list, float alpha)
      : line(line),
        list(list),
        points(WorldSpacePoints(line)),
        tint(line.material.color * kWhite.WithAlpha(alpha)),
        segments(line.loop ? points.size() : points.size() - 1),
        straightens(line.pointWidths.size() != points.size() && line.dashLength == 0),
        widest(std::max(line.width, line.endWidth.value_or(0))) {
    for (const float width : line.pointWidths) widest = std::max(widest, width);
    if (line.facing != LineFacing::Viewer) {
      normal = line.facing == LineFacing::LocalZ ? line.Owner().Forward() : line.Owner().Up();
    }
  }

  // Only the pieces of the line that may be in view are drawn.
  void Draw() {
    std::optional<std::size_t> stretch;
    float metres = 0;
    for (std::size_t at = 0; at < segments; at += kPiecePoints) {
      const std::size_t end = std::min(at + kPiecePoints, segments);
      if (MaySee(at, end)) {
        if (!stretch) stretch = at;
        continue;
      }
      if (stretch) metres = Stretch(*std::exchange(stretch, std::nullopt), at, metres);
      // Only a dash needs to know how far along it is.
      for (std::size_t i = at; i < end && line.dashLength > 0; ++i) metres += SegmentLength(i);
    }
    if (stretch) Stretch(*stretch, segments, metres);
  }

 private:
  // Draws the points from `start` to `end` and returns how far along the line the last one is.
  float Stretch(std::size_t start, std::size_t end, float metres) {
    std::size_t to = Straight(start, end);
    Vec3 side = SideOf(start, to);
    if (start == 0) first = side;
    Vec3 before = start > 0 ? SideOf(start - 1, start) : line.loop ? SideOf(segments - 1, segments) : kZero;
    Corner from = CornerAt(Point(start), Share(start), metres);
    for (std::size_t at = start; at < end;) {
      const std::size_t next = to < end ? Straight(to, end) : to;
      Vec3 after = kZero;
      if (to < end) {
        after = SideOf(to, next);
      } else if (to < segments) {
        after = SideOf(to, to + 1);
      } else if (line.loop) {
        after = first.value_or(SideOf(0, 1));
      }
      const float along = from.metres + (side != kZero ? Distance(from.position, Point(to)) : 0);
      const Corner corner = CornerAt(Point(to), Share(to), along);
      if (side != kZero) Segment(from, Mitre(side, before), corner, Mitre(side, after), side, 0);
      before = std::exchange(side, after);
      from = corner;
      at = std::exchange(to, next);
    }
    return from.metres;
  }

  // Whether any of the segments from `start` to `end` may be seen, with the width it is drawn at.
  bool MaySee(std::size_t start, std::size_t end) const {
    Bounds bounds;
    for (std::size_t i = start; i <= end; ++i) {
      const Vec3& point = Point(i);
      bounds.min = glm::min(bounds.min, point);
      bounds.max = glm::max(bounds.max, point);
    }
    const Vec3 centre = bounds.Centre();
    const float radius = Length(bounds.Size()) / 2;
    if (!IsFinite(centre) || !std::isfinite(radius)) return true;
    const float pixel = list.View().PixelSizeAt(centre) + list.View().PixelSizeAt(list.View().eye + Vec3(radius, 0, 0));
    return list.View().Sees(centre, radius + widest / 2 + (line.minPixels / 2 + 1) * pixel);
  }

  float SegmentLength(std::size_t segment) const {
    const float length = Distance(Point(segment), Point(segment + 1));
    return std::isfinite(length) ? length : 0;
  }

  static std::span<const Vec3> WorldSpacePoints(const LineRenderer& line) {
    if (line.worldSpace) return line.points;
    std::vector<Vec3>& world = WorldPoints();
    world.clear();
    const Mat4& toWorld = line.Owner().LocalToWorld();
    for (const Vec3& point : line.points) world.emplace_back(toWorld * Vec4(point, 1));
    return world;
  }

  const Vec3& Point(std::size_t index) const { return points[index % points.size()]; }
  float Share(std::size_t index) const {
    return static_cast<float>(index) / static_cast<float>(line.loop ? points.size() : points.size() - 1);
  }

  // The last point that can be reached from `from` in a straight line without missing any point between by more than
  // a small part of a pixel: the stretch is doubled while it stays straight, then halved back to where it bends.
  // Neither end of the list is passed, so a loop keeps its last segment, and its first corner can be mitred at once.
  std::size_t Straight(std::size_t from, std::size_t end) const {
    const std::size_t last = std::min({end, points.size() - 1, from + kMostStraightened});
    if (!straightens || from + 1 >= last) return from + 1;
    std::size_t straight = from + 1;
    std::size_t bent = last + 1;
    for (std::size_t step = 1; straight + step <= last; step *= 2) {
      if (!IsStraight(from, straight + step)) {
        bent = straight + step;
        break;
      }
      straight += step;
    }
    while (bent - straight > 1) {
      const std::size_t middle = (straight + bent) / 2;
      (IsStraight(from, middle) ? straight : bent) = middle;
    }
    return straight;
  }

  bool IsStraight(std::size_t from, std::size_t to) const {
    const Vec3& start = Point(from);
    const Vec3& end = Point(to);
    if (!(Distance(start, end) <= Distance(start, list.View().eye) * kLongestStraightShare)) return false;
    const float tolerance = list.View().PixelSizeAt(start) * kStraightPixels;
    for (std::size_t between = from + 1; between < to; ++between) {
      if (!(SquaredDistanceToChord(Point(between), start, end) <= tolerance * tolerance)) return false;
    }
    return true;
  }

  // Zero for a stretch that has no length, points at the viewer or is not finite.
  Vec3 SideOf(std::size_t from, std::size_t to) const {
    const Vec3& start = Point(from);
    const Vec3 facing = line.facing == LineFacing::Viewer ? list.View().eye - start : normal;
    const Vec3 side = Cross(Point(to) - start, facing);
    const float length = Length(side);
    return length > 0 && std::isfinite(length) ? side / length : kZero;
  }

  Corner CornerAt(const Vec3& position, float share, float metres) const {
    const float pixel = list.View().PixelSizeAt(position);
    const float half = std::max(WidthAt(share), line.minPixels * pixel) / 2;
    return {position, share,        metres,
            half,     half + pixel, Pixel::From(Lerp(line.color, line.endColor.value_or(line.color), share) * tint)};
  }

  // A width in pixels does not change evenly along a segment that passes close by, so such a one is halved.
  void Segment(const Corner& from, const Vec3& fromSide, const Corner& to, const Vec3& toSide, const Vec3& side,
               int halvings) const {
    const Vec3 middle = (from.position + to.position) / 2.0F;
    if (halvings < kMostHalvings && to.metres - from.metres > Distance(middle, list.View().eye)) {
      const Corner half = CornerAt(middle, (from.share + to.share) / 2, (from.metres + to.metres) / 2);
      Segment(from, fromSide, half, side, side, halvings + 1);
      Segment(half, side, to, toSide, side, halvings + 1);
      return;
    }
    const auto [fromLeft, fromRight] = Edges(from, fromSide);
    const auto [toLeft, toRight] = Edges(to, toSide);
    list.AddQuad({fromLeft, toLeft, toRight, fromRight});
  }

  float WidthAt(float share) const {
    const std::size_t count = points.size();
    if (line.pointWidths.size() != count) return Lerp(line.width, line.endWidth.value_or(line.width), share);
    const float place = share * static_cast<float>(line.loop ? count : count - 1);
    const auto before = static_cast<std::size_t>(place);
    return Lerp(line.pointWidths[before % count], line.pointWidths[(before + 1) % count], place - std::floor(place));
  }

  std::pair<FlatVertex, FlatVertex> Edges(const Corner& at, const Vec3& side) const {
    FlatVertex vertex{.box = {line.dashLength > 0 ? line.dashLength / 2 : FlatVertex::kEndless, at.half, 0, 0},
                      .dashPeriod = 2 * line.dashLength,
                      .color = at.color};
    const auto edge = [&](float sign) {
      vertex.position = at.position + side * (at.reach * sign);
      vertex.local = {at.metres + line.dashLength / 2, at.reach * sign};
      vertex.uv = Vec2(at.share, 0.5F + sign / 2) * line.material.tiling + line.material.offset;
      return vertex;
    };
    return {edge(-1), edge(1)};
  }

  const LineRenderer& line;
  DrawList& list;
  std::span<const Vec3> points;
  Color tint;
  std::size_t segments;
  bool straightens;
  float widest;
  std::optional<Vec3> first;  // the side of the first stretch
  Vec3 normal{};              // of a line that does not face the viewer
};

}  // namespace

void LineRenderer::SetCircle(float radius, int segments) {
  points.clear();
  for (int i = 0; i < segments; ++i) {
    const float angle = 2 * kPi * i / segments;
    points.emplace_back(std::sin(angle) * radius, 0, std::cos(angle) * radius);
  }
  worldSpace = false;
  loop = true;
}

Bounds LineRenderer::PointBounds() const {
  // Without branches, so that a trail of hundreds of points costs little each frame.
  constexpr float kLargest = std::numeric_limits<float>::max();
  Bounds bounds;
  for (const Vec3& point : points) {
    // False for a point with an infinite or NaN coordinate, which is left out.
    const bool finite = std::abs(point.x) <= kLargest && std::abs(point.y) <= kLargest && std::abs(point.z) <= kLargest;
    bounds.min = glm::min(bounds.min, finite ? point : bounds.min);
    bounds.max = glm::max(bounds.max, finite ? point : bounds.max);
  }
  return bounds;
}

Bounds LineRenderer::LocalBounds() const {
  return worldSpace ? PointBounds().Transformed(glm::inverse(Owner().LocalToWorld())) : PointBounds();
}

Bounds LineRenderer::WorldBounds() const { return worldSpace ? PointBounds() : Renderer::WorldBounds(); }

void LineRenderer::Draw(DrawList& list, DrawState& state) const {
  if (points.size() < 2) return;
  const Bounds bounds = WorldBounds();
  const float radius = Length(bounds.Size()) / 2 + std::max(width, endWidth.value_or(0));
  if (bounds.Empty() || !list.View().Sees(bounds.Centre(), radius)) return;
  list.StartQuads(*this, bounds.Centre(), state);
  Ribbon(*this, list, state.alpha).Draw();
}

}  // namespace Corvendale::Engine
