#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/renderers.h"
#include "engine/scene/frame.h"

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
// The viewer may move this share of the distance to a line's closest piece before its quads are made anew: its widths
// and sides then change by less than this share, a small part of a pixel.
constexpr float kSteadyShare = 0.005F;
// Quads are made to keep at once only for lines so far off that a steady head stays within that share from frame to
// frame. Closer ones wait until they are drawn again from where their quads would hold, as they are when the head is
// still.
constexpr float kSteadyHeadMetres = 0.005F;
// Kept quads are drawn while the widths they were made for lie this close, in pixels, to those of now: an edge then
// moves by less than it takes to change a pixel's colour by more than a few steps.
constexpr float kSteadyPixels = 0.02F;
// How far a transform may bend or stretch the kept quads unevenly, in a share of their size, and still move them; and
// how far those of a dashed line may grow, as its dashes would not.
constexpr float kShapeSlack = 1e-5F;
// How far, in radians, the plane of a line that does not face the viewer may turn under kept quads.
constexpr float kSteadyTurn = 1e-4F;
// A line whose corners at more than this share of its points no longer hold is made anew whole.
constexpr float kMostRecorneredShare = 0.5F;
// A rim is drawn in the turn of a renderer of this order, next to its line's.
constexpr int kRimOrder = -1;

// A place on the line's middle, with what it looks like there.
struct Corner {
  Vec3 position;
  float place = 0;  // in the list of points: 1.5 is halfway from the second to the third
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

// Whether two styles are the same in all but their widths and their normal, which a moved line's quads may hold for
// when they differ.
bool SameButWidthsAndNormal(const BuiltLine::Style& a, const BuiltLine::Style& b) {
  return a.facing == b.facing && a.loop == b.loop && a.minPixels == b.minPixels && a.dashLength == b.dashLength &&
         a.endWidth.has_value() == b.endWidth.has_value() && a.tint == b.tint && a.color == b.color &&
         a.endColor == b.endColor && a.tiling == b.tiling && a.offset == b.offset &&
         a.rim.has_value() == b.rim.has_value() &&
         (!a.rim || (a.rim->minPixels == b.rim->minPixels && a.rim->color == b.rim->color));
}

// Where a line is seen from, as far as its quads depend on that: the viewer's place and the size of a pixel.
struct Sight {
  Vec3 eye;
  float pixelScale = 0;  // as Viewpoint::PixelScale gives it

  explicit Sight(const Viewpoint& view) : eye(view.eye), pixelScale(view.PixelScale()) {}
  Sight(const Vec3& eye, float pixelScale) : eye(eye), pixelScale(pixelScale) {}

  // As Viewpoint::PixelSizeAt gives it, to the bit.
  float PixelSizeAt(const Vec3& point) const { return PixelSizeAtDistance(Distance(point, eye)); }
  float PixelSizeAtDistance(float distance) const {
    return std::signbit(pixelScale) ? -pixelScale : pixelScale * distance;
  }
};

// Whether one line, and which of its pieces, may be seen. Asked of every piece of every line in view, every frame, so
// the margin for the line's width and its smoothed fringe is worked out once, at the farthest that the line reaches,
// and a line wholly in view passes every piece at once.
class PieceSight {
 public:
  // Of a line's bounds, which are not empty, and its segments. A line of one piece, as most short ones are, is drawn
  // whole once any of it may be seen: a test of its piece could only leave out what would not be seen anyway.
  PieceSight(const Viewpoint& view, const Bounds& bounds, float widest, float minPixels, std::size_t segments)
      : view(view) {
    const Sight sight(view);
    const Vec3 centre = bounds.Centre();
    const float radius = Length(bounds.Size()) / 2;
    margin = widest / 2 + (minPixels / 2 + 1) * (sight.PixelSizeAt(centre) + sight.PixelSizeAtDistance(radius));
    any = view.Sees(centre, radius + margin);
    whole = any && (segments <= kPiecePoints || view.SeesWhole(centre, radius + margin));
  }

  bool Any() const { return any; }

  bool operator()(const BuiltLine::Piece& piece) const {
    return whole || view.MaySee(piece.centre, piece.radius + margin);
  }

 private:
  const Viewpoint& view;
  float margin = 0;
  bool any = false;
  bool whole = false;
};

// Four floats that the processor works on at once: the coordinates of a place, and one to spare.
using Lanes = float __attribute__((vector_size(16)));

Lanes LanesOf(const Vec4& v) { return Lanes{v.x, v.y, v.z, v.w}; }

// How much a transform makes everything grow, if it keeps shapes as they are (turning and moving them, and growing
// them evenly, but neither stretching nor mirroring them); 0 if it does not.
float ShapeKeepingScale(const Mat4& transform) {
  const Vec3 x(transform[0]);
  const Vec3 y(transform[1]);
  const Vec3 z(transform[2]);
  const float squared = Dot(x, x);
  const float slack = 2 * kShapeSlack * squared;
  const bool keeps = std::abs(Dot(y, y) - squared) <= slack && std::abs(Dot(z, z) - squared) <= slack &&
                     std::abs(Dot(x, y)) <= slack && std::abs(Dot(x, z)) <= slack && std::abs(Dot(y, z)) <= slack &&
                     Dot(Cross(x, y), z) > 0 && transform[0].w == 0 && transform[1].w == 0 && transform[2].w == 0 &&
                     transform[3].w == 1;
  const float scale = std::sqrt(squared);
  return keeps && std::isfinite(scale) && scale > 0 ? scale : 0;
}

// The same for an object's own transform, which the object may already know to keep shapes.
float ShapeKeepingScale(const Object& object, const Mat4& toWorld) {
  if (!object.ScalesEvenly()) return ShapeKeepingScale(toWorld);
  const float scale = object.WorldScale().x;
  return std::isfinite(scale) && scale > 0 ? scale : 0;
}

// The inverse of a transform that keeps shapes and grows them by `scale`: its turn backwards, shrunk by as much.
Mat4 ShapeKeepingInverse(const Mat4& transform, float scale) {
  Mat4 inverse = glm::transpose(Mat4(glm::mat3(transform))) / (scale * scale);
  inverse[3] = Vec4(-Vec3(inverse * Vec4(Vec3(transform[3]), 0)), 1);
  return inverse;
}

// Where a transform that keeps shapes and grows them by `scale` takes a place from, without making its inverse.
Vec3 ShapeKeepingUndo(const Mat4& transform, float scale, const Vec3& place) {
  return glm::transpose(glm::mat3(transform)) * (place - Vec3(transform[3])) / (scale * scale);
}

// The most that a transform makes any length grow: exactly for one that keeps shapes and grows them by `scale`, else a
// bound.
float LargestStretch(const Mat4& transform, float scale) {
  if (scale > 0) return scale;
  const Vec3 x(transform[0]);
  const Vec3 y(transform[1]);
  const Vec3 z(transform[2]);
  return std::sqrt(Dot(x, x) + Dot(y, y) + Dot(z, z));
}

// Of the line and its rim, if it has one, or of all its strips, unless it is drawn as one line whatever its strips.
float Widest(const LineRenderer& line, bool ofStrips) {
  if (ofStrips) {
    float widest = 0;
    for (const LineStrip& strip : line.strips) widest = std::max({widest, strip.width, line.rim ? strip.rimWidth : 0});
    return widest;
  }
  float widest = std::max(line.width, line.endWidth.value_or(0));
  for (const float width : line.pointWidths) widest = std::max(widest, width);
  return line.rim ? std::max(widest, line.rim->width) : widest;
}

// The points of one of a line's strips, from the first up to the end, within those there are. Each begins where the
// strip before ends as it is drawn: an end that falls short of an earlier one leaves its strip empty, and takes none of
// those points back.
std::pair<std::size_t, std::size_t> StripRange(const LineRenderer& line, std::size_t strip) {
  const std::size_t count = line.points.size();
  std::size_t first = 0;
  for (std::size_t before = 0; before < strip; ++before) first = std::max<std::size_t>(first, line.strips[before].end);
  first = std::min(first, count);
  return {first, std::clamp<std::size_t>(line.strips[strip].end, first, count)};
}

// Where a strip stands in the world, from where its object stands, as a child object that is only placed and grown
// evenly would: the object's axes grown, and its place taken through the object's transform, to the bit.
Mat4 StripToWorld(const Mat4& toWorld, const LineStrip& strip) {
  Mat4 placed;
  placed[0] = toWorld[0] * strip.scale;
  placed[1] = toWorld[1] * strip.scale;
  placed[2] = toWorld[2] * strip.scale;
  placed[3] = toWorld * Vec4(strip.position, 1);
  return placed;
}
float LeastPixels(const LineRenderer& line) {
  return line.rim ? std::max(line.minPixels, line.rim->minPixels) : line.minPixels;
}

// What one layer of a line is drawn with: the line itself, or the rim under it, which is of one width and colour.
struct Layer {
  float width = 0;
  std::optional<float> endWidth;
  std::span<const float> pointWidths;
  float minPixels = 0;
  Color color;
  std::optional<Color> endColor;

  // Of one strip, if there is one, whose widths take the place of the line's.
  Layer(const LineRenderer& line, bool isRim, const LineStrip* strip) {
    if (strip != nullptr) {
      width = isRim ? strip->rimWidth : strip->width;
      minPixels = isRim ? line.rim->minPixels : line.minPixels;
      color = isRim ? line.rim->color : line.color;
      if (!isRim) endColor = line.endColor;
      return;
    }
    if (isRim) {
      width = line.rim->width;
      minPixels = line.rim->minPixels;
      color = line.rim->color;
      return;
    }
    width = line.width;
    endWidth = line.endWidth;
    pointWidths = line.pointWidths;
    minPixels = line.minPixels;
    color = line.color;
    endColor = line.endColor;
  }
};

// Turns one line into quads for one viewpoint.
class Ribbon {
 public:
  // Of the line's rim, if `isRim`: its quads are as many as the line's own and stand for the same places along it. Of
  // one of its strips, if there is one, whose points are given.
  Ribbon(const LineRenderer& line, const Sight& view, std::span<const Vec3> points, const BuiltLine::Style& style,
         bool isRim = false, const LineStrip* strip = nullptr)
      : line(line),
        layer(line, isRim, strip),
        view(view),
        points(points),
        tint(style.tint),
        segments(line.loop ? points.size() : points.size() - 1),
        straightens((strip != nullptr || line.pointWidths.size() != points.size()) && line.dashLength == 0),
        normal(style.normal),
        solid(layer.endColor ? std::nullopt : std::optional(Pixel::From(layer.color * tint))) {}

  // Draws only the pieces of the line that may be in view.
  void DrawVisible(DrawList& into, const PieceSight& maySee, std::span<const BuiltLine::Piece> pieces) {
    list = &into;
    std::optional<std::size_t> stretch;
    float metres = 0;
    for (std::size_t at = 0; at < segments; at += kPiecePoints) {
      const std::size_t end = std::min(at + kPiecePoints, segments);
      if (maySee(pieces[at / kPiecePoints])) {
        if (!stretch) stretch = at;
        continue;
      }
      if (stretch) {
        metres = Stretch(*stretch, at, metres);
        stretch.reset();
      }
      // Only a dash needs to know how far along it is.
      for (std::size_t i = at; i < end && line.dashLength > 0; ++i) metres += SegmentLength(i);
    }
    if (stretch) Stretch(*stretch, segments, metres);
  }

  // Of the angle between the way to the viewer and the stretch drawn so far that points most nearly at it, 1 for a
  // line that does not face the viewer. The sides of a stretch turn by about the angle by which the viewer moves, over
  // this: much more for one that points nearly at it.
  float LeastSine() const { return leastSine; }

  // Draws the whole line, as AddAll would make it.
  void DrawAll(DrawList& into) {
    list = &into;
    Stretch(0, segments, 0);
  }

  // Makes the whole of a rim into quads to keep, as many as the line's own, after those already there.
  void AddAll(std::vector<FlatQuad>& quads) {
    built = &quads;
    builtPlaces = nullptr;
    Stretch(0, segments, 0);
  }

  // Makes the whole line into quads to keep after those already there, and tells each piece which of them draw its
  // segments.
  void AddAll(std::vector<FlatQuad>& quads, std::vector<BuiltLine::Place>& places, std::span<BuiltLine::Piece> pieces) {
    const auto firstQuad = static_cast<std::uint32_t>(quads.size());
    Build(quads, places, 0, segments);
    AssignPieces(std::span(places).subspan(firstQuad), pieces);
    for (BuiltLine::Piece& piece : pieces) {
      piece.firstQuad += firstQuad;
      piece.endQuad += firstQuad;
    }
  }

  // Adds the quads to keep that draw the segments from `start` to `end`.
  void Build(std::vector<FlatQuad>& quads, std::vector<BuiltLine::Place>& places, std::size_t start, std::size_t end) {
    built = &quads;
    builtPlaces = &places;
    Stretch(start, end, 0);
  }

  // Tells each piece which quads draw its segments: from the first that draws one of them, and up to the first that
  // starts past them.
  void AssignPieces(std::span<const BuiltLine::Place> places, std::span<BuiltLine::Piece> pieces) const {
    const auto count = static_cast<std::uint32_t>(places.size());
    std::size_t begun = 0;
    std::size_t ended = 0;
    for (std::uint32_t quad = 0; quad < count; ++quad) {
      const BuiltLine::Place& place = places[quad];
      while (begun < pieces.size() && place.lastPoint > begun * kPiecePoints) pieces[begun++].firstQuad = quad;
      while (ended < pieces.size() && place.firstPoint >= std::min((ended + 1) * kPiecePoints, segments)) {
        pieces[ended++].endQuad = quad;
      }
    }
    for (; begun < pieces.size(); ++begun) pieces[begun].firstQuad = count;
    for (; ended < pieces.size(); ++ended) pieces[ended].endQuad = count;
  }

  // Quads kept for a list of points that has since lost `dropped` at its start, which now stand further forward in it:
  // they take the colours and the texture of their new places. Their length along the line is left, which only dashes
  // need, and those are not kept this way.
  void MoveAlong(std::span<FlatQuad> quads, std::span<BuiltLine::Place> places, std::size_t dropped) const {
    const auto by = static_cast<float>(dropped);
    for (std::size_t i = 0; i < quads.size(); ++i) {
      BuiltLine::Place& place = places[i];
      place.from -= by;
      place.to -= by;
      place.firstPoint -= static_cast<std::uint32_t>(dropped);
      place.lastPoint -= static_cast<std::uint32_t>(dropped);
      FlatQuad& quad = quads[i];
      const auto paint = [&](FlatVertex& vertex, float share) {
        vertex.color = ColorAt(share);
        vertex.uv.x = share * line.material.tiling.x + line.material.offset.x;
      };
      const float from = Share(place.from);
      const float to = Share(place.to);
      paint(quad[0], from);
      paint(quad[1], to);
      paint(quad[2], to);
      paint(quad[3], from);
    }
  }

  // Makes the corners at one point anew for this viewer, in quads kept one to each segment: where the quad of the
  // segment before it ends, and where its own begins, each mitred as Stretch mitres them. What does not depend on the
  // viewer, the colours and the places along the line, stays.
  void Recorner(std::size_t at, std::span<FlatQuad> quads) {
    const bool hasOwn = at < segments;
    const bool hasBefore = at > 0 || line.loop;
    const std::size_t before = at > 0 ? at - 1 : segments - 1;
    const Vec3 own = hasOwn ? SideOf(at, at + 1) : kZero;
    const Vec3 previous = hasBefore ? SideOf(before, before + 1) : kZero;
    const auto place = [](FlatVertex& vertex, const Corner& corner, const Vec3& side, float sign) {
      vertex.position = corner.position + side * (corner.reach * sign);
      vertex.local.y = corner.reach * sign;
      vertex.box.y = corner.half;
    };
    if (hasOwn) {
      const Corner corner = CornerAt(Point(at), static_cast<float>(at), 0);
      const Vec3 side = Mitre(own, previous);
      place(quads[at][0], corner, side, -1);
      place(quads[at][3], corner, side, 1);
    }
    if (hasBefore) {
      // As the end of the segment before it, the first point of a loop is its last.
      const std::size_t end = before + 1;
      const Corner corner = CornerAt(Point(end), static_cast<float>(end), 0);
      const Vec3 side = Mitre(previous, own);
      place(quads[before][1], corner, side, -1);
      place(quads[before][2], corner, side, 1);
    }
  }

  // Whether the segment from this point would be drawn in halves, whose quads Recorner cannot make.
  bool Halves(std::size_t from) const {
    const Vec3& start = Point(from);
    const Vec3& end = Point(from + 1);
    return Distance(start, end) > Distance((start + end) / 2.0F, view.eye);
  }

 private:
  // Draws the points from `start` to `end` and returns how far along the line the last one is.
  float Stretch(std::size_t start, std::size_t end, float metres) {
    if (points.size() == 2 && !line.loop && start == 0 && end == 1) return Single(metres);
    std::size_t to = Straight(start, end);
    Vec3 side = SideOf(start, to);
    if (start == 0) first = side;
    Vec3 before = start > 0 ? SideOf(start - 1, start) : line.loop ? SideOf(segments - 1, segments) : kZero;
    Corner from = CornerAt(Point(start), static_cast<float>(start), metres);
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
      const Corner corner = CornerAt(Point(to), static_cast<float>(to), along);
      spanFirst = at;
      spanEnd = to;
      if (side != kZero) Segment(from, Mitre(side, before), corner, Mitre(side, after), side, 0);
      before = std::exchange(side, after);
      from = corner;
      at = std::exchange(to, next);
    }
    return from.metres;
  }

  // A line of two points, drawn as Stretch would draw it without looking for straight stretches or mitring corners:
  // its one segment has no neighbours.
  float Single(float metres) {
    const Vec3& start = points[0];
    const Vec3& end = points[1];
    const Vec3 side = SideOf(0, 1);
    first = side;
    const Corner from = CornerAt(start, 0, metres);
    const Corner to = CornerAt(end, 1, metres + (side != kZero ? Distance(start, end) : 0));
    spanFirst = 0;
    spanEnd = 1;
    if (side != kZero) Segment(from, side, to, side, side, 0);
    return to.metres;
  }

  float SegmentLength(std::size_t segment) const {
    const float length = Distance(Point(segment), Point(segment + 1));
    return std::isfinite(length) ? length : 0;
  }

  // Of an index up to the number of points, the last standing for the first.
  const Vec3& Point(std::size_t index) const { return points[index < points.size() ? index : index - points.size()]; }
  float Share(float place) const { return place / static_cast<float>(line.loop ? points.size() : points.size() - 1); }

  // The last point that can be reached from `from` in a straight line without missing any point between by more than
  // a small part of a pixel: the stretch is doubled while it stays straight, then halved back to where it bends.
  // Neither end of the list is passed, so a loop keeps its last segment, and its first corner can be mitred at once.
  std::size_t Straight(std::size_t from, std::size_t end) const {
    const std::size_t last = std::min({end, points.size() - 1, from + kMostStraightened});
    if (!straightens || from + 1 >= last) return from + 1;
    const Vec3& start = Point(from);
    const float distance = Distance(start, view.eye);
    const Reach reach{distance * kLongestStraightShare, view.PixelSizeAtDistance(distance) * kStraightPixels};
    std::size_t straight = from + 1;
    std::size_t bent = last + 1;
    for (std::size_t step = 1; straight + step <= last; step *= 2) {
      if (!IsStraight(from, straight + step, reach)) {
        bent = straight + step;
        break;
      }
      straight += step;
    }
    while (bent - straight > 1) {
      const std::size_t middle = (straight + bent) / 2;
      (IsStraight(from, middle, reach) ? straight : bent) = middle;
    }
    return straight;
  }

  // How far a straightened stretch from one point may go, and how far off it the points between may lie.
  struct Reach {
    float length = 0;
    float tolerance = 0;
  };

  bool IsStraight(std::size_t from, std::size_t to, const Reach& reach) const {
    const Vec3& start = Point(from);
    const Vec3& end = Point(to);
    if (!(Distance(start, end) <= reach.length)) return false;
    for (std::size_t between = from + 1; between < to; ++between) {
      if (!(SquaredDistanceToChord(Point(between), start, end) <= reach.tolerance * reach.tolerance)) return false;
    }
    return true;
  }

  // Zero for a stretch that has no length, points at the viewer or is not finite.
  // Notes how nearly it points at the viewer.
  Vec3 SideOf(std::size_t from, std::size_t to) {
    const Vec3& start = Point(from);
    const Vec3 along = Point(to) - start;
    const Vec3 facing = line.facing == LineFacing::Viewer ? view.eye - start : normal;
    const Vec3 side = Cross(along, facing);
    const float length = Length(side);
    if (!(length > 0 && std::isfinite(length))) return kZero;
    if (line.facing == LineFacing::Viewer) leastSine = std::min(leastSine, length / (Length(along) * Length(facing)));
    return side / length;
  }

  Corner CornerAt(const Vec3& position, float place, float metres) const {
    const float pixel = view.PixelSizeAt(position);
    const float share = Share(place);
    const float half = std::max(WidthAt(share), layer.minPixels * pixel) / 2;
    return {.position = position,
            .place = place,
            .share = share,
            .metres = metres,
            .half = half,
            .reach = half + pixel,
            .color = ColorAt(share)};
  }

  Pixel ColorAt(float share) const {
    if (solid) return *solid;
    return Pixel::From(Lerp(layer.color, layer.endColor.value_or(layer.color), share) * tint);
  }

  // A width in pixels does not change evenly along a segment that passes close by, so such a one is halved.
  void Segment(const Corner& from, const Vec3& fromSide, const Corner& to, const Vec3& toSide, const Vec3& side,
               int halvings) {
    const Vec3 middle = (from.position + to.position) / 2.0F;
    if (halvings < kMostHalvings && to.metres - from.metres > Distance(middle, view.eye)) {
      const Corner half = CornerAt(middle, (from.place + to.place) / 2, (from.metres + to.metres) / 2);
      Segment(from, fromSide, half, side, side, halvings + 1);
      Segment(half, side, to, toSide, side, halvings + 1);
      return;
    }
    const auto [fromLeft, fromRight] = Edges(from, fromSide);
    const auto [toLeft, toRight] = Edges(to, toSide);
    if (list != nullptr) {
      list->AddQuad({fromLeft, toLeft, toRight, fromRight});
    } else {
      built->push_back({fromLeft, toLeft, toRight, fromRight});
      if (builtPlaces != nullptr) {
        builtPlaces->push_back({.from = from.place,
                                .to = to.place,
                                .firstPoint = static_cast<std::uint32_t>(spanFirst),
                                .lastPoint = static_cast<std::uint32_t>(spanEnd)});
      }
    }
  }

  float WidthAt(float share) const {
    const std::size_t count = points.size();
    if (layer.pointWidths.size() != count) return Lerp(layer.width, layer.endWidth.value_or(layer.width), share);
    const float place = share * static_cast<float>(line.loop ? count : count - 1);
    const auto before = static_cast<std::size_t>(place);
    return Lerp(layer.pointWidths[before % count], layer.pointWidths[(before + 1) % count], place - std::floor(place));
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
  Layer layer;
  Sight view;
  std::span<const Vec3> points;
  Color tint;
  std::size_t segments;
  bool straightens;
  Vec3 normal;                 // of a line that does not face the viewer
  std::optional<Vec3> first;   // the side of the first stretch
  std::optional<Pixel> solid;  // the colour all along a line of one colour
  float leastSine = 1;         // of the angle between a stretch and the way to the viewer
  // Where the quads go: straight into a list, or kept with their places.
  DrawList* list = nullptr;
  std::vector<FlatQuad>* built = nullptr;
  std::vector<BuiltLine::Place>* builtPlaces = nullptr;
  // The segments that the quad being drawn stands for, from the first up to the end.
  std::size_t spanFirst = 0;
  std::size_t spanEnd = 0;
};

// From the eye to the closest of a line's pieces.
float NearestPiece(std::span<const BuiltLine::Piece> pieces, const Vec3& eye) {
  float nearest = std::numeric_limits<float>::max();
  for (const BuiltLine::Piece& piece : pieces) {
    nearest = std::min(nearest, std::max(Distance(piece.centre, eye) - piece.radius, 0.0F));
  }
  return nearest;
}

// Whether a line whose closest piece is this far from the viewer is far enough to keep its quads.
bool KeepsQuadsAt(float nearest) { return kSteadyShare * nearest >= kSteadyHeadMetres; }

// How far the viewer may move from `eye` before the corners at one point of a line must be made anew: as for a whole
// line, a small share of the distance to the point, and less by the sine of the angle between the way to the viewer and
// each segment that meets there, whose sides turn the more the nearer it points at the viewer. 0 where a segment has no
// length.
float CornerReach(std::span<const Vec3> points, bool loop, std::size_t at, const Vec3& eye) {
  const std::size_t count = points.size();
  const std::size_t segments = loop ? count : count - 1;
  // The distance from the viewer to the start of a segment, times that sine.
  const auto across = [&](std::size_t from) {
    const Vec3& start = points[from];
    const Vec3 along = points[(from + 1) % count] - start;
    return Length(Cross(along, eye - start)) / Length(along);
  };
  float reach = Distance(points[at], eye);
  // So that a NaN, of a segment without length, is kept.
  const auto least = [&reach](float other) {
    if (!(other >= reach)) reach = other;
  };
  if (at < segments) least(across(at));
  if (at > 0 || loop) least(across(at > 0 ? at - 1 : count - 1));
  return reach >= 0 && std::isfinite(reach) ? kSteadyShare * reach : 0;
}

// Puts `with` in place of the first `count` items, moving the rest at most once.
template <typename T>
void ReplaceFront(std::vector<T>& items, std::size_t count, std::type_identity_t<std::span<const T>> with) {
  const auto at = [&](std::size_t index) { return items.begin() + static_cast<std::ptrdiff_t>(index); };
  if (with.size() > count) {
    items.insert(at(count), with.size() - count, T{});
  } else {
    items.erase(at(with.size()), at(count));
  }
  std::ranges::copy(with, items.begin());
}

// Of the finite points. Without branches, so that a trail of hundreds of points costs little.
Bounds BoundsOf(std::span<const Vec3> points) {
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

const Bounds& LineRenderer::PointBounds() const {
  // Kept, so that a line that only moves does not read its points while it is out of view.
  if (built.pointBoundsVersion == points.Version()) return built.pointBounds;
  built.pointBoundsVersion = points.Version();
  return built.pointBounds = BoundsOf(points);
}

Bounds LineRenderer::PlacedBounds() const {
  if (strips.empty()) return PointBounds();
  Bounds placed;
  for (std::size_t strip = 0; strip < strips.size(); ++strip) {
    const auto [first, end] = StripRange(*this, strip);
    placed.Include(BoundsOf(std::span<const Vec3>(points).subspan(first, end - first))
                       .Transformed(StripToWorld(Mat4(1), strips[strip])));
  }
  return placed;
}

Bounds LineRenderer::LocalBounds() const {
  return worldSpace ? PlacedBounds().Transformed(glm::inverse(Owner().LocalToWorld())) : PlacedBounds();
}

Bounds LineRenderer::WorldBounds() const { return worldSpace ? PlacedBounds() : Renderer::WorldBounds(); }

bool LineRenderer::BuildGeometry() const {
  // Strips that end where they did split the points as they did, though they may stand elsewhere.
  const bool sameEnds =
      std::ranges::equal(built.placedStrips, strips, [](const auto& a, const auto& b) { return a.end == b.end; });
  const bool sameShape = built.hasGeometry && built.worldSpace == worldSpace && built.loop == loop && sameEnds;
  const bool samePoints = sameShape && built.version == points.Version();
  if (samePoints && (worldSpace || built.toWorld == Owner().LocalToWorld()) &&
      (strips.empty() || built.placedStrips == strips)) {
    return false;
  }
  built.version = points.Version();
  built.worldSpace = worldSpace;
  built.loop = loop;
  built.toWorld = worldSpace ? Mat4(1) : Owner().LocalToWorld();
  ++built.placements;
  if (strips.empty()) {
    built.bounds = worldSpace ? PointBounds() : PointBounds().Transformed(built.toWorld);
  } else {
    PlaceStrips(samePoints);
  }
  if (!sameEnds) built.ownPieces.clear();
  built.placedStrips.assign(strips.begin(), strips.end());
  built.piecesHold = false;
  built.hasGeometry = true;
  // Whether the kept quads still hold for what changed is asked when they are to be drawn; a line that has changed
  // its kind has none. Quads left to be made once the line is drawn again with the same points are not made if its
  // points have changed.
  built.hasQuads = built.hasQuads && sameShape && (samePoints || !built.quadsPending);
  built.quadsPending = built.quadsPending && built.hasQuads;
  return true;
}

void LineRenderer::PlaceStrips(bool samePoints) const {
  if (!samePoints || built.ownStripBounds.size() != strips.size()) {
    built.ownStripBounds.clear();
    for (std::size_t strip = 0; strip < strips.size(); ++strip) {
      const auto [first, end] = StripRange(*this, strip);
      built.ownStripBounds.push_back(BoundsOf(std::span<const Vec3>(points).subspan(first, end - first)));
    }
  }
  built.strips.resize(strips.size());
  built.bounds = {};
  for (std::size_t strip = 0; strip < strips.size(); ++strip) {
    BuiltLine::Strip& placed = built.strips[strip];
    placed.toWorld = StripToWorld(built.toWorld, strips[strip]);
    placed.bounds = built.ownStripBounds[strip].Transformed(placed.toWorld);
    built.bounds.Include(placed.bounds);
  }
}

bool LineRenderer::StripDrawn(std::size_t strip) const {
  if (strips.empty()) return true;
  const auto [first, end] = StripRange(*this, strip);
  return end - first >= 2 && !built.strips[strip].bounds.Empty();
}

std::span<BuiltLine::Piece> LineRenderer::PiecesOf(std::size_t strip) const {
  if (strips.empty()) return built.pieces;
  const std::uint32_t first = built.strips[strip].firstPiece;
  const std::uint32_t end =
      strip + 1 < strips.size() ? built.strips[strip + 1].firstPiece : static_cast<std::uint32_t>(built.pieces.size());
  return std::span(built.pieces).subspan(first, end - first);
}

float LineRenderer::StripScale(std::size_t strip) const {
  if (strips.empty()) return built.toWorldScale;
  const float scale = strips[strip].scale;
  return scale > 0 && std::isfinite(scale) ? built.toWorldScale * scale : 0;
}

std::size_t LineRenderer::SegmentCount() const {
  if (strips.empty()) return loop ? points.size() : points.size() - 1;
  std::size_t segments = 0;
  for (std::size_t strip = 0; strip < strips.size(); ++strip) {
    const auto [first, end] = StripRange(*this, strip);
    if (end - first >= 2) segments += loop ? end - first : end - first - 1;
  }
  return segments;
}

void LineRenderer::BuildPieces() const {
  // A loop has one segment more. Each strip has pieces of its own.
  if (built.ownPiecesVersion != points.Version() || built.ownPiecesLoop != loop || built.ownPieces.empty()) {
    built.ownPieces.clear();
    built.ownStripPieces.clear();
    for (std::size_t strip = 0; strip < std::max<std::size_t>(strips.size(), 1); ++strip) {
      const auto [first, end] = strips.empty() ? std::pair{std::size_t{0}, points.size()} : StripRange(*this, strip);
      built.ownStripPieces.push_back(static_cast<std::uint32_t>(built.ownPieces.size()));
      const std::size_t count = end - first;
      if (count < 2) continue;
      const std::size_t segments = loop ? count : count - 1;
      for (std::size_t at = 0; at < segments; at += kPiecePoints) {
        Bounds bounds;
        for (std::size_t i = at; i <= std::min(at + kPiecePoints, segments); ++i) {
          const Vec3& point = points[first + i % count];
          bounds.min = glm::min(bounds.min, point);
          bounds.max = glm::max(bounds.max, point);
        }
        built.ownPieces.push_back({bounds.Centre(), Length(bounds.Size()) / 2});
      }
    }
    built.ownPiecesVersion = points.Version();
    built.ownPiecesLoop = loop;
  }
  // The kept quads that each piece draws stay with it for as long as the quads hold.
  built.pieces.resize(built.ownPieces.size());
  built.toWorldScale = worldSpace ? 1 : ShapeKeepingScale(Owner(), built.toWorld);
  if (strips.empty()) {
    const float stretch = worldSpace ? 1 : LargestStretch(built.toWorld, built.toWorldScale);
    for (std::size_t i = 0; i < built.pieces.size(); ++i) {
      const BuiltLine::Sphere& own = built.ownPieces[i];
      built.pieces[i].centre = worldSpace ? own.centre : Vec3(built.toWorld * Vec4(own.centre, 1));
      built.pieces[i].radius = own.radius * stretch;
    }
  } else {
    for (std::size_t strip = 0; strip < strips.size(); ++strip)
      built.strips[strip].firstPiece = built.ownStripPieces[strip];
    for (std::size_t strip = 0; strip < strips.size(); ++strip) {
      const BuiltLine::Strip& placed = built.strips[strip];
      const float stretch = LargestStretch(placed.toWorld, StripScale(strip));
      for (BuiltLine::Piece& piece : PiecesOf(strip)) {
        const BuiltLine::Sphere& own = built.ownPieces[&piece - built.pieces.data()];
        piece.centre = Vec3(placed.toWorld * Vec4(own.centre, 1));
        piece.radius = own.radius * stretch;
      }
    }
  }
  built.piecesHold = true;
}

std::span<const Vec3> LineRenderer::WorldPoints() const {
  if (worldSpace && strips.empty()) return points;
  // Made anew whenever they are needed, which costs less than keeping them in a place of their own for each line.
  thread_local std::vector<Vec3> world;
  world.clear();
  if (strips.empty()) {
    for (const Vec3& point : points) world.emplace_back(built.toWorld * Vec4(point, 1));
    return world;
  }
  for (std::size_t strip = 0; strip < strips.size(); ++strip) {
    const auto [first, end] = StripRange(*this, strip);
    const Mat4& toWorld = built.strips[strip].toWorld;
    for (std::size_t at = first; at < end; ++at) world.emplace_back(toWorld * Vec4(points[at], 1));
  }
  return world;
}

BuiltLine::Style LineRenderer::StyleIn(const DrawState& state) const {
  return {.width = width,
          .minPixels = minPixels,
          .endWidth = endWidth,
          .dashLength = dashLength,
          .color = color,
          .endColor = endColor,
          .tint = material.color * kWhite.WithAlpha(state.alpha),
          .tiling = material.tiling,
          .offset = material.offset,
          .normal = facing == LineFacing::Viewer   ? kZero
                    : facing == LineFacing::LocalZ ? Owner().Forward()
                                                   : Owner().Up(),
          .facing = facing,
          .loop = loop,
          .rim = rim};
}

void LineRenderer::DrawAt(DrawList& list, const DrawState& state, std::span<const Vec3> world) const {
  if (world.size() < 2) return;
  const Bounds bounds = BoundsOf(world);
  if (bounds.Empty()) return;
  const Viewpoint& view = list.View();
  if (!PieceSight(view, bounds, Widest(*this, false), LeastPixels(*this), loop ? world.size() : world.size() - 1)
           .Any()) {
    return;
  }
  list.CountRemadeLine();
  const BuiltLine::Style style = StyleIn(state);
  if (rim) {
    list.StartQuadsUnder(*this, order + kRimOrder, bounds.Centre(), state);
    Ribbon(*this, Sight(view), world, style, true).DrawAll(list);
  }
  list.StartQuads(*this, bounds.Centre(), state);
  Ribbon(*this, Sight(view), world, style).DrawAll(list);
}

std::optional<std::size_t> LineRenderer::DroppedSinceQuads() const {
  // Only the colours and the texture depend on how far along the line a quad lies, not its width or its dashes.
  const bool movable = worldSpace && strips.empty() && !loop && !rim && dashLength == 0 && pointWidths.empty() &&
                       endWidth.value_or(width) == width;
  const LinePoints::Lineage& now = points.History();
  const LinePoints::Lineage& then = built.quadsLineage;
  if (!built.hasQuads || built.quadsPending || built.recornered || !movable || now.since != then.since) {
    return std::nullopt;
  }
  const std::uint64_t dropped = now.dropped - then.dropped;
  const std::uint64_t added = now.added - then.added;
  // Points drop from the start, so those dropped were all among the points that the quads were made for while there
  // are fewer of them than those. No quad can be kept unless two of those points are left.
  if (dropped + 2 > built.quadsPoints || built.quadsPoints - dropped + added != points.size()) return std::nullopt;
  return static_cast<std::size_t>(dropped);
}

void LineRenderer::NoteQuadsPoints() const {
  built.quadsLineage = points.History();
  built.quadsPoints = points.size();
  built.quadsVersion = points.Version();
}

void LineRenderer::NoteQuadsMade(const Viewpoint& view, const BuiltLine::Style& style) const {
  built.frame = Time::FrameCount();
  built.style = style;
  built.pointWidths.assign(pointWidths.begin(), pointWidths.end());
  built.eye = view.eye;
  built.pixelScale = view.PixelScale();
  built.quadsToWorld = built.toWorld;
  built.quadsScale = built.toWorldScale;
  built.quadsFromWorld = worldSpace               ? Mat4(1)
                         : built.toWorldScale > 0 ? ShapeKeepingInverse(built.toWorld, built.toWorldScale)
                                                  : glm::inverse(built.toWorld);
  built.cornersAt = built.toWorld;
  built.cornersFor = built.placements;
  for (std::size_t strip = 0; strip < strips.size(); ++strip) built.strips[strip].made = strips[strip];
  built.move = {.of = built.placements};
  built.cornerSights.clear();
  built.recornered = false;
  NoteQuadsPoints();
}

bool LineRenderer::ShiftQuads(std::size_t dropped) const {
  std::vector<FlatQuad>& quads = built.quads;
  std::vector<BuiltLine::Place>& places = built.places;
  const bool grew = points.size() + dropped > built.quadsPoints;
  // Kept are the quads after the new first point, which must not be mitred to one that has gone, and before the old
  // last point, which is mitred to one that has come; all of them where nothing has gone or come.
  std::size_t first = 0;
  while (dropped > 0 && first < places.size() && places[first].firstPoint <= dropped) ++first;
  std::size_t last = places.size();
  while (grew && last > first && places[last - 1].lastPoint + 2 > built.quadsPoints) --last;
  if (first == last) return false;

  // The ends are made for the viewer that the rest was made for.
  const std::span<const Vec3> world = points;
  Ribbon ribbon(*this, Sight(built.eye, built.pixelScale), world, built.style);
  thread_local std::vector<FlatQuad> ends;
  thread_local std::vector<BuiltLine::Place> endPlaces;
  ends.clear();
  endPlaces.clear();
  const std::size_t keptFrom = places[first].firstPoint - dropped;
  const std::size_t keptTo = places[last - 1].lastPoint - dropped;
  if (keptFrom > 0) ribbon.Build(ends, endPlaces, 0, keptFrom);
  const std::size_t front = ends.size();
  if (keptTo + 1 < world.size()) ribbon.Build(ends, endPlaces, keptTo, world.size() - 1);
  const std::size_t back = ends.size() - front;

  quads.resize(last);
  places.resize(last);
  ribbon.MoveAlong(std::span(quads).subspan(first), std::span(places).subspan(first), dropped);
  ReplaceFront(quads, first, std::span(ends).first(front));
  ReplaceFront(places, first, std::span(endPlaces).first(front));
  quads.insert(quads.end(), ends.begin() + static_cast<std::ptrdiff_t>(front), ends.end());
  places.insert(places.end(), endPlaces.begin() + static_cast<std::ptrdiff_t>(front), endPlaces.end());
  // The new ends meet the kept quads where these end, and not a little beside: each was mitred to its own neighbour.
  const std::size_t keptLast = quads.size() - back - 1;
  if (front > 0 && places[front - 1].to == places[front].from) {
    quads[front][0] = quads[front - 1][1];
    quads[front][3] = quads[front - 1][2];
  }
  if (back > 0 && places[keptLast].to == places[keptLast + 1].from) {
    quads[keptLast + 1][0] = quads[keptLast][1];
    quads[keptLast + 1][3] = quads[keptLast][2];
  }
  ribbon.AssignPieces(places, built.pieces);
  built.cornerSights.clear();

  built.leastSine = std::min(built.leastSine, ribbon.LeastSine());
  built.nearest = NearestPiece(built.pieces, built.eye);
  built.frame = Time::FrameCount();
  NoteQuadsPoints();
  // A line that has come close is made anew in each frame instead.
  return KeepsQuadsAt(built.nearest);
}

const BuiltLine::Move& LineRenderer::MoveOfQuads() const {
  BuiltLine::Move& move = built.move;
  if (move.of == built.placements) return move;
  move.of = built.placements;
  // Most often the object only turns and moves, or grows evenly, as it did when the quads were made.
  move.hasBack = !(built.toWorldScale > 0 && built.quadsScale > 0);
  if (!move.hasBack) {
    move.scale = built.toWorldScale / built.quadsScale;
    return move;
  }
  const Mat4 forth = built.toWorld * built.quadsFromWorld;
  move.scale = ShapeKeepingScale(forth);
  move.back = move.scale > 0 ? ShapeKeepingInverse(forth, move.scale) : Mat4(1);
  return move;
}

Vec3 LineRenderer::AsWhenQuadsWereMade(const Vec3& place, const BuiltLine::Move& move) const {
  if (move.hasBack) return Vec3(move.back * Vec4(place, 1));
  return Vec3(built.quadsToWorld * Vec4(ShapeKeepingUndo(built.toWorld, built.toWorldScale, place), 1));
}

float LineRenderer::PixelAtNearest(const Viewpoint& view, float scale) const {
  return Sight(view).PixelSizeAtDistance(built.nearest * scale);
}

LineRenderer::Hold LineRenderer::HoldOfQuads(const Viewpoint& view, const BuiltLine::Style& style) const {
  if (!built.hasQuads || built.pixelScale != view.PixelScale() || built.pointWidths.size() != pointWidths.size()) {
    return Hold::Fails;
  }
  const float steadyEye = kSteadyShare * built.leastSine * built.nearest;
  // Most often nothing but the viewer has moved, or the object as well.
  const bool moved = !worldSpace && built.toWorld != built.quadsToWorld;
  // Once corners have been made anew by themselves, each holds for a viewer of its own.
  if (!moved && built.style == style && built.pointWidths == pointWidths && StripsAsMade()) {
    return !built.recornered && Distance(view.eye, built.eye) <= steadyEye ? Hold::Holds : Hold::ViewerMoved;
  }
  if (!strips.empty()) return HoldOfStrips(view, style, steadyEye);
  // The quads would be made the same for a line moved with its object and a viewer moved the other way, but for the
  // widths, which are in metres: seen from the place where the quads were made, the viewer must not have moved far,
  // and less where a stretch points nearly at it, whose sides turn the more.
  const BuiltLine::Move& move = MoveOfQuads();
  const float scale = move.scale;
  const bool growsAsMade = style.dashLength == 0 && !std::signbit(view.PixelScale());
  if (!(scale > 0) || (!growsAsMade && std::abs(scale - 1) > kShapeSlack)) return Hold::Fails;
  const bool viewerHolds = !built.recornered && Distance(AsWhenQuadsWereMade(view.eye, move), built.eye) <= steadyEye;
  if (!SameButWidthsAndNormal(style, built.style)) return Hold::Fails;
  if (style.facing != LineFacing::Viewer) {
    const Vec3 normalThen = Vec3(built.quadsFromWorld * Vec4(built.style.normal, 0));
    if (!(Distance(Normalized(Vec3(built.toWorld * Vec4(normalThen, 0))), style.normal) <= kSteadyTurn)) {
      return Hold::Fails;
    }
  }
  // A width counts only where it is wider than the least that is drawn, which is narrowest where the line is closest.
  const float pixel = PixelAtNearest(view, scale);
  const auto holdsAbove = [&](float now, float made, float least) {
    return std::abs(std::max(now, least) - std::max(made * scale, least)) <= 2 * kSteadyPixels * pixel;
  };
  const float least = minPixels * pixel;
  const auto holds = [&](float now, float made) { return holdsAbove(now, made, least); };
  if (!holds(style.width, built.style.width) || (style.endWidth && !holds(*style.endWidth, *built.style.endWidth))) {
    return Hold::Fails;
  }
  if (style.rim && !holdsAbove(style.rim->width, built.style.rim->width, style.rim->minPixels * pixel)) {
    return Hold::Fails;
  }
  for (std::size_t i = 0; i < pointWidths.size(); ++i) {
    if (!holds(pointWidths[i], built.pointWidths[i])) return Hold::Fails;
  }
  return viewerHolds ? Hold::Holds : Hold::ViewerMoved;
}

bool LineRenderer::StripsAsMade() const {
  for (std::size_t strip = 0; strip < strips.size(); ++strip) {
    if (!(built.strips[strip].made == strips[strip])) return false;
  }
  return true;
}

LineRenderer::Hold LineRenderer::HoldOfStrips(const Viewpoint& view, const BuiltLine::Style& style,
                                              float steadyEye) const {
  // The strips' quads follow their object only while it keeps their shapes, as it most often does.
  const BuiltLine::Move& move = MoveOfQuads();
  if (move.hasBack || !(move.scale > 0) || !SameButWidthsAndNormal(style, built.style)) return Hold::Fails;
  if (style.facing != LineFacing::Viewer) {
    const Vec3 normalThen = Vec3(built.quadsFromWorld * Vec4(built.style.normal, 0));
    if (!(Distance(Normalized(Vec3(built.toWorld * Vec4(normalThen, 0))), style.normal) <= kSteadyTurn)) {
      return Hold::Fails;
    }
  }
  const bool growsAsMade = style.dashLength == 0 && !std::signbit(view.PixelScale());
  // The viewer in the object's space of now, and so in each strip's own space.
  const Vec3 eye = ShapeKeepingUndo(built.toWorld, built.toWorldScale, view.eye);
  bool viewerHolds = !built.recornered;
  for (std::size_t strip = 0; strip < strips.size(); ++strip) {
    const LineStrip& now = strips[strip];
    const LineStrip& made = built.strips[strip].made;
    // Each strip as a whole line of its own would be held.
    const float scale = move.scale * (now.scale / made.scale);
    if (!(scale > 0) || (!growsAsMade && std::abs(scale - 1) > kShapeSlack)) return Hold::Fails;
    const Vec3 then = made.position + (eye - now.position) * (made.scale / now.scale);
    viewerHolds = viewerHolds && Distance(Vec3(built.quadsToWorld * Vec4(then, 1)), built.eye) <= steadyEye;
    const float pixel = PixelAtNearest(view, scale);
    const auto holdsAbove = [&](float widthNow, float widthMade, float least) {
      return std::abs(std::max(widthNow, least) - std::max(widthMade * scale, least)) <= 2 * kSteadyPixels * pixel;
    };
    if (!holdsAbove(now.width, made.width, minPixels * pixel)) return Hold::Fails;
    if (style.rim && !holdsAbove(now.rimWidth, made.rimWidth, style.rim->minPixels * pixel)) return Hold::Fails;
  }
  return viewerHolds ? Hold::Holds : Hold::ViewerMoved;
}

void LineRenderer::PlaceCorners(const Mat4& to, std::size_t firstQuad, std::size_t endQuad) const {
  // The three coordinates of a corner at once, each worked out as a Vec3's would be, in the same order, to the bit.
  const Lanes x = LanesOf(to[0]);
  const Lanes y = LanesOf(to[1]);
  const Lanes z = LanesOf(to[2]);
  const Lanes origin = LanesOf(to[3]);
  const PackedVec3* corner = nullptr;
  const auto place = [&](FlatVertex& vertex) {
    const Lanes placed = (x * corner->x + y * corner->y) + (z * corner->z + origin);
    vertex.position.x = placed[0];
    vertex.position.y = placed[1];
    vertex.position.z = placed[2];
    ++corner;
  };
  // The rim's corners follow all of the line's.
  std::size_t firstCorner = firstQuad * 4;
  for (std::vector<FlatQuad>* layer : {&built.quads, &built.rimQuads}) {
    if (layer->empty()) continue;
    corner = built.corners.data() + firstCorner;
    for (FlatQuad& quad : std::span(*layer).subspan(firstQuad, endQuad - firstQuad)) {
      place(quad[0]);
      place(quad[1]);
      place(quad[2]);
      place(quad[3]);
    }
    firstCorner += built.quads.size() * 4;
  }
}

std::size_t LineRenderer::EndQuadOf(std::size_t strip) const {
  return strip + 1 < strips.size() ? built.strips[strip + 1].firstQuad : built.quads.size();
}

void LineRenderer::PlaceQuads() const {
  if (strips.empty()) {
    if (worldSpace || built.cornersAt == built.toWorld) return;
    PlaceCorners(built.toWorld, 0, built.quads.size());
    built.cornersAt = built.toWorld;
    return;
  }
  if (built.cornersFor == built.placements) return;
  for (std::size_t strip = 0; strip < strips.size(); ++strip) {
    PlaceCorners(built.strips[strip].toWorld, built.strips[strip].firstQuad, EndQuadOf(strip));
  }
  built.cornersFor = built.placements;
}

void LineRenderer::Draw(DrawList& list, DrawState& state) const {
  if (points.size() < 2) return;
  if (BuildGeometry()) list.CountRemadeLine();
  const Bounds& bounds = built.bounds;
  if (bounds.Empty()) return;
  const Viewpoint& view = list.View();
  const PieceSight maySee(view, bounds, Widest(*this, !strips.empty()), LeastPixels(*this), SegmentCount());
  if (!maySee.Any()) return;
  if (!built.piecesHold) BuildPieces();
  // Each strip, or the line without strips, takes its turns in its order, at its own centre: the rim, if there is
  // one, first and the line after it. `draw` adds the quads of each.
  const std::size_t stripCount = std::max<std::size_t>(strips.size(), 1);
  const auto inTurns = [&](const auto& draw) {
    for (std::size_t strip = 0; strip < stripCount; ++strip) {
      if (!strips.empty() && !(StripDrawn(strip) && std::ranges::any_of(PiecesOf(strip), maySee))) continue;
      const Vec3 centre = (strips.empty() ? bounds : built.strips[strip].bounds).Centre();
      if (rim) {
        list.StartQuadsUnder(*this, order + kRimOrder, centre, state);
        draw(true, strip);
      }
      list.StartQuads(*this, centre, state, static_cast<std::uint32_t>(strip));
      draw(false, strip);
    }
  };

  const BuiltLine::Style style = StyleIn(state);
  // Of a strip's points, or of all of them without strips, where they stand in the world.
  const auto ribbonOf = [&](std::span<const Vec3> world, bool isRim, std::size_t strip) {
    if (strips.empty()) return Ribbon(*this, Sight(view), world, style, isRim);
    const auto [first, end] = StripRange(*this, strip);
    return Ribbon(*this, Sight(view), world.subspan(first, end - first), style, isRim, &strips[strip]);
  };
  if (!DrawList::keepsGeometry) {
    // Made anew for this viewer, and what was kept stays as it was.
    list.CountMadeLine();
    const std::span<const Vec3> world = WorldPoints();
    return inTurns([&](bool isRim, std::size_t strip) {
      ribbonOf(world, isRim, strip).DrawVisible(list, maySee, PiecesOf(strip));
    });
  }
  if (built.hasQuads && built.quadsVersion != points.Version()) {
    // The quads follow the points for the viewer they were made for, which must still be near enough to this one.
    const std::optional<std::size_t> dropped = DroppedSinceQuads();
    built.hasQuads = dropped && HasQuadsFor(view, style) && ShiftQuads(*dropped) && HasQuadsFor(view, style);
    if (built.hasQuads) list.CountFollowedLine();
  }
  // Made to keep, the rim's quads as well as the line's, strip after strip.
  const auto buildAll = [&](std::span<const Vec3> world) {
    built.quads.clear();
    built.places.clear();
    built.rimQuads.clear();
    float leastSine = 1;
    for (std::size_t strip = 0; strip < stripCount; ++strip) {
      if (!strips.empty()) built.strips[strip].firstQuad = static_cast<std::uint32_t>(built.quads.size());
      if (!StripDrawn(strip)) continue;
      Ribbon ribbon = ribbonOf(world, false, strip);
      ribbon.AddAll(built.quads, built.places, PiecesOf(strip));
      leastSine = std::min(leastSine, ribbon.LeastSine());
      if (rim) ribbonOf(world, true, strip).AddAll(built.rimQuads);
    }
    built.leastSine = leastSine;
    NoteCorners();
    NoteCornerSights(view);
  };
  const Hold hold = HoldOfQuads(view, style);
  if (hold != Hold::Holds && !(hold == Hold::ViewerMoved && !built.quadsPending && Recorner(view, style))) {
    const float nearest = NearestPiece(built.pieces, view.eye);
    const std::span<const Vec3> world = WorldPoints();
    list.CountMadeLine();
    // Straight into the list, each layer whole or only where it may be seen; tells the least sine of the line's own.
    const auto drawDirect = [&](bool whole) {
      float leastSine = 1;
      inTurns([&](bool isRim, std::size_t strip) {
        Ribbon layer = ribbonOf(world, isRim, strip);
        whole ? layer.DrawAll(list) : layer.DrawVisible(list, maySee, PiecesOf(strip));
        if (!isRim) leastSine = std::min(leastSine, layer.LeastSine());
      });
      return leastSine;
    };
    // Another camera that draws the line in the same frame leaves the quads to the first.
    if (built.hasQuads && built.frame == Time::FrameCount()) {
      drawDirect(false);
      return;
    }
    // Whether the viewer stands where the quads were last made for, as a head that is still does.
    const bool viewerStayed = built.remadeIn && built.pixelScale == view.PixelScale() &&
                              Distance(view.eye, built.eye) <= kSteadyShare * built.leastSine * nearest;
    if (built.remadeIn != Time::FrameCount()) {
      built.moving = built.remadeIn && *built.remadeIn + 1 == Time::FrameCount();
      built.remadeIn = Time::FrameCount();
    }
    built.hasQuads = true;
    built.nearest = nearest;
    NoteQuadsMade(view, style);
    // A line whose quads had to be made anew in the frame before as well is likely to change again, and one so close
    // that the head moves it out of its quads' hold within a frame or two may well be seen from elsewhere in the next,
    // unless the head has kept still. Their quads are made to keep only once they are drawn again unchanged, from where
    // those would hold: until then they are drawn straight into the list, whole if they are seen whole, which looks as
    // the kept quads will.
    const bool seenWhole = std::ranges::all_of(built.pieces, maySee);
    const bool close = !KeepsQuadsAt(nearest);
    // One that is made anew only as the viewer moves, such as a ring seen edge on, is kept at once: from now on only
    // the corners that the viewer moves too far for are made anew.
    const bool keepsCorners = hold == Hold::ViewerMoved && !close && RecornersAtAll();
    built.quadsPending = !keepsCorners && ((built.moving && (seenWhole || close)) || (close && !viewerStayed));
    if (built.quadsPending) {
      built.leastSine = drawDirect(seenWhole);
      return;
    }
    buildAll(world);
  } else if (built.quadsPending) {
    // Drawn again with the same points and from where its quads would hold, so made now, for this viewer.
    list.CountMadeLine();
    built.nearest = NearestPiece(built.pieces, view.eye);
    built.quadsPending = false;
    NoteQuadsMade(view, style);
    buildAll(WorldPoints());
  }
  PlaceQuads();

  // The quads of the pieces that may be seen, each once, in runs of pieces in a row: in the turns of each strip, or of
  // the line without strips, but for one of which none may be seen.
  const Look look = list.QuadLook(*this, state);
  thread_local std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t strip = 0; strip < stripCount; ++strip) {
    if (!StripDrawn(strip)) continue;
    const std::span<const BuiltLine::Piece> pieces = PiecesOf(strip);
    runs.clear();
    std::size_t next = 0;
    for (std::size_t piece = 0; piece < pieces.size();) {
      if (!maySee(pieces[piece])) {
        ++piece;
        continue;
      }
      const std::size_t first = piece++;
      while (piece < pieces.size() && maySee(pieces[piece])) ++piece;
      const std::size_t from = std::max<std::size_t>(next, pieces[first].firstQuad);
      next = std::max<std::size_t>(from, pieces[piece - 1].endQuad);
      if (next > from) runs.emplace_back(from, next - from);
    }
    if (runs.empty()) continue;
    const Vec3 centre = (strips.empty() ? bounds : built.strips[strip].bounds).Centre();
    for (const bool isRim : {true, false}) {
      if (isRim && !rim) continue;
      const std::span<const FlatQuad> quads = isRim ? built.rimQuads : built.quads;
      list.StartKeptQuads(*this, look, isRim ? order + kRimOrder : order, !isRim, centre, state,
                          quads.subspan(runs.front().first, runs.front().second), static_cast<std::uint32_t>(strip));
      for (const auto& [from, count] : std::span(runs).subspan(1)) list.AddKeptQuads(quads.subspan(from, count));
    }
  }
}

bool LineRenderer::RecornersAtAll() const {
  return strips.empty() && facing == LineFacing::Viewer && dashLength == 0 && pointWidths.empty() &&
         points.size() > 2 && (worldSpace || built.toWorldScale > 0);
}

void LineRenderer::NoteCornerSights(const Viewpoint& view) const {
  std::vector<BuiltLine::CornerSight>& sights = built.cornerSights;
  sights.clear();
  built.recornered = false;
  const std::size_t segments = loop ? points.size() : points.size() - 1;
  if (!RecornersAtAll() || !KeepsQuadsAt(built.nearest) || built.quads.size() != segments) return;
  for (std::size_t quad = 0; quad < segments; ++quad) {
    const BuiltLine::Place& place = built.places[quad];
    if (place.from != static_cast<float>(quad) || place.to != static_cast<float>(quad + 1)) return;
  }
  const std::span<const Vec3> world = WorldPoints();
  const Vec3 eye = worldSpace ? view.eye : ShapeKeepingUndo(built.toWorld, built.toWorldScale, view.eye);
  const float toOwn = worldSpace ? 1 : 1 / built.toWorldScale;
  for (std::size_t at = 0; at < points.size(); ++at) {
    sights.push_back({eye, CornerReach(world, loop, at, view.eye) * toOwn});
  }
}

bool LineRenderer::Recorner(const Viewpoint& view, const BuiltLine::Style& style) const {
  std::vector<BuiltLine::CornerSight>& sights = built.cornerSights;
  // Quads that another view has already drawn in this frame stay as they are.
  if (sights.empty() || sights.size() != points.size() || built.frame == Time::FrameCount()) return false;
  if (!worldSpace && !(built.toWorldScale > 0)) return false;
  const Vec3 eye = worldSpace ? view.eye : ShapeKeepingUndo(built.toWorld, built.toWorldScale, view.eye);
  thread_local std::vector<std::uint32_t> stale;
  stale.clear();
  for (std::uint32_t at = 0; at < sights.size(); ++at) {
    if (!(Distance(eye, sights[at].eye) <= sights[at].reach)) stale.push_back(at);
  }
  if (stale.empty()) return true;
  if (static_cast<float>(stale.size()) > kMostRecorneredShare * static_cast<float>(points.size())) return false;

  const std::span<const Vec3> world = WorldPoints();
  Ribbon ribbon(*this, Sight(view), world, style);
  const std::size_t segments = loop ? points.size() : points.size() - 1;
  for (const std::uint32_t at : stale) {
    if ((at < segments && ribbon.Halves(at)) || ((at > 0 || loop) && ribbon.Halves(at > 0 ? at - 1 : segments - 1))) {
      return false;
    }
  }
  std::optional<Ribbon> rimRibbon;
  if (rim) rimRibbon.emplace(*this, Sight(view), world, style, true);
  const float toOwn = worldSpace ? 1 : 1 / built.toWorldScale;
  for (const std::uint32_t at : stale) {
    ribbon.Recorner(at, built.quads);
    if (rimRibbon) rimRibbon->Recorner(at, built.rimQuads);
    sights[at] = {eye, CornerReach(world, loop, at, view.eye) * toOwn};
    if (worldSpace) continue;
    // Where the new corners stand in the object's space, from which they are placed with it from now on. The others
    // may still stand where the object stood before. The rim's follow the line's.
    const auto note = [&](std::size_t quad, std::size_t corner) {
      built.corners[quad * 4 + corner] =
          ShapeKeepingUndo(built.toWorld, built.toWorldScale, Vec3(built.quads[quad][corner].position));
      if (!rimRibbon) return;
      built.corners[(built.quads.size() + quad) * 4 + corner] =
          ShapeKeepingUndo(built.toWorld, built.toWorldScale, Vec3(built.rimQuads[quad][corner].position));
    };
    if (at < segments) {
      note(at, 0);
      note(at, 3);
    }
    if (at > 0 || loop) {
      const std::size_t before = at > 0 ? at - 1 : segments - 1;
      note(before, 1);
      note(before, 2);
    }
  }
  built.recornered = true;
  built.frame = Time::FrameCount();
  return true;
}

void LineRenderer::NoteCorners() const {
  built.corners.clear();
  if (!strips.empty()) {
    // In each strip's own space, from that of the object.
    built.corners.resize((built.quads.size() + built.rimQuads.size()) * 4);
    for (std::size_t strip = 0; strip < strips.size(); ++strip) {
      const LineStrip& made = built.strips[strip].made;
      const std::size_t end = EndQuadOf(strip);
      for (std::size_t quad = built.strips[strip].firstQuad; quad < end; ++quad) {
        const auto note = [&](const FlatQuad& from, std::size_t at) {
          for (std::size_t corner = 0; corner < 4; ++corner) {
            const Vec3 own(built.quadsFromWorld * Vec4(Vec3(from[corner].position), 1));
            built.corners[at * 4 + corner] = (own - made.position) / made.scale;
          }
        };
        note(built.quads[quad], quad);
        if (!built.rimQuads.empty()) note(built.rimQuads[quad], built.quads.size() + quad);
      }
    }
    return;
  }
  if (worldSpace) return;
  for (const std::vector<FlatQuad>* layer : {&built.quads, &built.rimQuads}) {
    for (const FlatQuad& quad : *layer) {
      for (const FlatVertex& vertex : quad) {
        built.corners.emplace_back(Vec3(built.quadsFromWorld * Vec4(Vec3(vertex.position), 1)));
      }
    }
  }
}

}  // namespace Corvendale::Engine
