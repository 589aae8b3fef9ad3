#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/glyphs/icon.h"
#include "engine/render/draw_list.h"
#include "engine/render/flat_pen.h"
#include "engine/render/line_points.h"
#include "engine/render/mesh.h"
#include "engine/render/render_node.h"

namespace Corvendale::Engine {

// Shows a mesh.
class MeshRenderer : public Renderer {
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(MeshPtr mesh, Material look = {}) : mesh(std::move(mesh)) { material = std::move(look); }

  Bounds LocalBounds() const override { return mesh ? mesh->LocalBounds() : Bounds{}; }

  MeshPtr mesh;

 private:
  void Draw(DrawList& list, DrawState& state) const override;
};

// A rounded rectangle with a border, sharp at any size. A large enough corner radius makes a pill or a circle, and a
// transparent `color` leaves only the border.
class Shape : public Graphic {
 public:
  explicit Shape(Vec2 size = Vec2(1), Color fill = kWhite, float cornerRadius = 0)
      : Graphic(size), cornerRadius(cornerRadius) {
    color = fill;
  }

  float cornerRadius;
  float borderWidth = 0;  // inside the rectangle
  Color borderColor;

  // Draws it as if it stood at `toWorld` and had the size `shown`, for a shape that stands in for many. The state must
  // have a unit.
  void DrawAt(DrawList& list, const DrawState& state, const Mat4& toWorld, Vec2 shown) const {
    DrawAt(list, state, toWorld, shown, false);
  }

 private:
  // What the kept quads were made from.
  struct Look {
    Vec2 size;
    float cornerRadius;
    float borderWidth;
    Color borderColor;
    Color color;
    Color tint;
    Vec2 tiling;
    Vec2 offset;

    bool operator==(const Look&) const = default;
  };

  void Draw(DrawList& list, DrawState& state) const override;
  void DrawAt(DrawList& list, const DrawState& state, const Mat4& toWorld, Vec2 shown, bool keeps) const;

  mutable Look keptLook{};
  mutable KeptQuads kept;
};

// A ring, or part of one, as wide as the rectangle's smaller side. For a ring on the ground, which is seen at a flat
// angle, take LineRenderer::SetCircle.
class Arc : public Graphic {
 public:
  explicit Arc(float diameter = 1, float thickness = 0.1F) : Graphic(Vec2(diameter)), thickness(thickness) {}

  float thickness;
  float startDeg = 0;  // clockwise from the top
  float sweepDeg = 360;
  bool roundEnds = true;

 private:
  // What the kept quads were made from.
  struct Look {
    Vec2 size;
    float thickness;
    float startDeg;
    float sweepDeg;
    bool roundEnds;
    Color color;
    Color tint;

    bool operator==(const Look&) const = default;
  };

  void Draw(DrawList& list, DrawState& state) const override;

  mutable Look keptLook{};
  mutable KeptQuads kept;
};

// The side from which an image fills.
enum class FillFrom { Left, Right, Bottom, Top };

// Shows its icon if it has one, else its material's texture, else a plain rectangle.
class Image : public Graphic {
 public:
  Image() : Graphic(Vec2(1)) {}
  Image(Icon icon, float side) : Graphic(Vec2(side)), icon(icon) {}
  Image(TexturePtr texture, Vec2 size) : Graphic(size) { material.texture = std::move(texture); }

  Icon icon = Icon::None;  // a square in the rectangle's middle
  // The part of the texture that is shown; swap the y values to turn it upside down.
  Vec2 uvMin{0, 0};
  Vec2 uvMax{1, 1};
  float fillAmount = 1;
  FillFrom fillFrom = FillFrom::Left;
  float cornerRadius = 0;
  Outline outline;  // of an icon

  // Draws it as if it stood at `toWorld`, for an image that stands in for many. The state must have a unit.
  void DrawAt(DrawList& list, const DrawState& state, const Mat4& toWorld) const {
    DrawAt(list, state, toWorld, false);
  }

 private:
  // The icon's quad, and what it was made for.
  struct IconQuad {
    Icon icon = Icon::None;
    float side = 0;
    std::optional<LetterQuad> quad;
  };
  // What the kept quads were made from.
  struct Look {
    Icon icon;
    Vec2 size;
    Vec2 uvMin;
    Vec2 uvMax;
    float fillAmount;
    FillFrom fillFrom;
    float cornerRadius;
    Outline outline;
    Color color;
    Color tint;
    Vec2 tiling;
    Vec2 offset;

    bool operator==(const Look&) const = default;
  };

  void Draw(DrawList& list, DrawState& state) const override;
  void DrawAt(DrawList& list, const DrawState& state, const Mat4& toWorld, bool keeps) const;

  mutable IconQuad iconQuad;
  mutable Look keptLook{};
  mutable KeptQuads kept;
};

enum class LineFacing {
  Viewer,
  LocalZ,  // flat in the object's xy plane
  LocalY,  // flat in its xz plane
};

// A wider line of one colour drawn under a LineRenderer along the same points, so that it stands out against whatever
// lies behind it. It is drawn in the turn of a renderer one order below the line's: under the line, and under every
// line of the line's order in the same sorting group.
struct LineRim {
  float width = 0;  // metres, whatever the object's scale, all along the line
  float minPixels = 0;
  Color color;

  bool operator==(const LineRim&) const = default;
};

// One of several lines that a LineRenderer draws apart from each other along its points, which share all else: its
// stretch of the points, where their origin stands in the object's space and how much they grow there, as a child
// object that is not turned would place them, and its widths in metres, in place of the line's.
struct LineStrip {
  std::uint32_t end = 0;  // one past its last point; the first follows the strip before
  Vec3 position{};
  float scale = 1;
  float width = 0.01F;
  float rimWidth = 0;  // of the rim, if the line has one

  bool operator==(const LineStrip&) const = default;
};

// What a LineRenderer worked out when it was last drawn. The bounds and pieces hold while the points keep their version
// and the transform stays the same. The quads hold while the points do, and what else they would be made from now
// differs from what they were made from by less than a small part of a pixel: the style, the viewer's place and, for a
// line in its object's space, where the object stands, which they follow as long as it keeps their shape. Kept from
// frame to frame, so that a steady line costs no more than telling the draw list which of its quads may be seen, which
// are read from here, and a line that only moves with its object the moving of their corners.
struct BuiltLine {
  // All that the quads depend on but the points and the viewer.
  struct Style {
    float width = 0;
    float minPixels = 0;
    std::optional<float> endWidth;
    float dashLength = 0;
    Color color;
    std::optional<Color> endColor;
    Color tint;
    Vec2 tiling{};
    Vec2 offset{};
    Vec3 normal{};
    LineFacing facing = LineFacing::Viewer;
    bool loop = false;
    std::optional<LineRim> rim;

    bool operator==(const Style&) const = default;
  };
  // A stretch of the line that may be seen or not, as a sphere, and the kept quads that draw its segments: a quad that
  // straightens segments of several pieces belongs to each of them.
  struct Piece {
    Vec3 centre;
    float radius = 0;
    std::uint32_t firstQuad = 0;
    std::uint32_t endQuad = 0;
  };
  // A sphere around a piece in the points' own space.
  struct Sphere {
    Vec3 centre;
    float radius = 0;
  };
  // Of a line with strips, for each strip: where it stands in the world now, from its placement in the object, its
  // bounds there, and the first of its pieces; and, of the kept quads, the first of them and the placement that they
  // were made for.
  struct Strip {
    Mat4 toWorld{1};
    Bounds bounds;
    std::uint32_t firstPiece = 0;
    std::uint32_t firstQuad = 0;
    LineStrip made;
  };
  // How the transform has changed since the quads were made. `scale` is how much it makes them grow, or 0 if it would
  // change their shape. Where the transforms of then and now both keep shapes, a place now is taken back to then
  // through them; else `back` takes it there.
  struct Move {
    std::uint64_t of = 0;  // the count of transforms taken, as it stood
    float scale = 1;
    bool hasBack = false;
    Mat4 back{1};
  };
  // Where a kept quad lies along the line: its ends, as places in the list of points that may fall between two, and the
  // points from and up to which the stretch that it straightens goes.
  struct Place {
    float from = 0;
    float to = 0;
    std::uint32_t firstPoint = 0;
    std::uint32_t lastPoint = 0;
  };

  std::uint64_t version = 0;  // of the points
  // Where the points lie, in their own space, and the version of the points that it was worked out for.
  Bounds pointBounds;
  std::uint64_t pointBoundsVersion = 0;
  Mat4 toWorld{};
  std::uint64_t placements = 0;  // transforms taken so far: a key for what is worked out from the one of now
  float toWorldScale = 1;  // how much it makes everything grow, or 0 if it changes shapes; worked out with the pieces
  bool worldSpace = false;
  bool loop = false;  // its pieces have one segment more
  bool hasGeometry = false;
  Bounds bounds;
  // Made only once the line as a whole may be seen, which many lines out of view never are; none until then. Those in
  // the points' own space are made once for each version of the points, and those in the world from them.
  std::vector<Sphere> ownPieces;
  std::uint64_t ownPiecesVersion = 0;
  bool ownPiecesLoop = false;
  std::vector<Piece> pieces;
  bool piecesHold = false;  // for the points and the transform of now
  float nearest = 0;        // from the viewer it was built for to the closest piece
  // Of the angle between the way to that viewer and the stretch that points most nearly at it.
  float leastSine = 1;
  bool hasQuads = false;
  bool moving = false;                    // its quads were made anew in the frame before as well
  std::optional<std::uint64_t> remadeIn;  // the frame in which the quads were last made anew
  // A moving line, or one close to the viewer, draws its quads straight into the list; they are kept only once it is
  // drawn again unchanged from where they would still hold.
  bool quadsPending = false;
  std::uint64_t frame = 0;  // in which they were made
  Style style;
  std::vector<float> pointWidths;
  Vec3 eye{};
  float pixelScale = 0;
  std::vector<FlatQuad> quads;
  std::vector<Place> places;       // one for each quad
  std::vector<FlatQuad> rimQuads;  // of a line with a rim: one for each quad, at the same place
  // The points that the quads were made for, so that they can follow points that have only lost some at the start and
  // gained some at the end.
  LinePoints::Lineage quadsLineage;
  std::size_t quadsPoints = 0;
  std::uint64_t quadsVersion = 0;
  // Of a line in its object's space: the transform that the quads were made for, its inverse, the place of each of
  // their corners in the object's space, and the transform that the corners now stand for.
  Mat4 quadsToWorld{1};
  float quadsScale = 1;  // as toWorldScale
  Mat4 quadsFromWorld{1};
  std::vector<PackedVec3> corners;  // of the quads, then of the rim's
  Mat4 cornersAt{1};
  Move move;  // of the transform of now
  // Of a line kept one quad to each segment, for each point: the viewer that the corners there were last made for, in
  // the points' own space, and how far from it, in the same units, they still hold. None for other lines. Corners that
  // the viewer has moved too far for are made anew by themselves, each for a viewer of its own (`recornered`), so that
  // a line that only a few stretches pointing nearly at the viewer keep from holding is not made anew whole.
  struct CornerSight {
    Vec3 eye;
    float reach = 0;
  };
  std::vector<CornerSight> cornerSights;
  bool recornered = false;
  // Of a line with strips: those that the transform of now was worked out for, and what is worked out for each. Their
  // kept quads' corners stand in each strip's own space.
  std::vector<LineStrip> placedStrips;
  std::vector<Strip> strips;
  std::vector<Bounds> ownStripBounds;         // in the points' own space
  std::vector<std::uint32_t> ownStripPieces;  // the first of each strip's own pieces
  std::uint64_t cornersFor = 0;               // the count of transforms taken, for which the corners were last placed
};

// An anti-aliased polyline. A texture runs once along it, times the material's tiling.
class LineRenderer : public Renderer {
 public:
  LineRenderer() = default;
  LineRenderer(float width, Color lineColor) : width(width) { color = lineColor; }

  // A closed circle around the object, in its xz plane.
  void SetCircle(float radius, int segments = 96);
  Bounds LocalBounds() const override;
  Bounds WorldBounds() const override;

  LinePoints points;
  bool worldSpace = false;
  bool loop = false;
  LineFacing facing = LineFacing::Viewer;
  float width = 0.01F;     // metres, whatever the object's scale
  float minPixels = 1.5F;  // it is never drawn thinner
  // At the last point; those between are blended by their place in the list.
  std::optional<float> endWidth;
  std::optional<Color> endColor;
  std::vector<float> pointWidths;  // in place of both widths, if there is one for each point
  float dashLength = 0;            // metres, and so are the gaps; 0 is solid
  std::optional<LineRim> rim;      // along the same points, and dashed as the line is
  // Several lines in one, each its stretch of the points, in its order: a strip's rim is drawn in its turn as a rim of
  // its own would be, and then its line. Each takes its widths from its strip, in place of the widths above, and is
  // open unless `loop` closes it. Only for a line in its object's space; none draws the points as one line.
  std::vector<LineStrip> strips;

  // Draws these world positions as it would draw them as its points, for a line that stands in for many: as one line,
  // of the widths above, whatever its strips. Nothing is kept from one frame to the next, which suits a few points that
  // change all the time.
  void DrawAt(DrawList& list, const DrawState& state, std::span<const Vec3> world) const;

 private:
  void Draw(DrawList& list, DrawState& state) const override;
  const Bounds& PointBounds() const;
  // Of the points where their strips place them, if there are any.
  Bounds PlacedBounds() const;
  // Works out where each strip stands in the world, and its bounds there; `samePoints` if its points are as they were.
  void PlaceStrips(bool samePoints) const;
  // Whether a strip has anything to draw, of those placed; a line without strips always has.
  bool StripDrawn(std::size_t strip) const;
  // The pieces of a strip, of those last worked out; all of them for a line without strips.
  std::span<BuiltLine::Piece> PiecesOf(std::size_t strip) const;
  // How much the transform of now makes a strip grow, or the whole line without strips; 0 if it changes shapes.
  float StripScale(std::size_t strip) const;
  std::size_t SegmentCount() const;
  // Whether it had to be worked out anew.
  bool BuildGeometry() const;
  // Of the geometry last worked out.
  void BuildPieces() const;
  // Where the points stand in the world, as last worked out; until the next call on the same thread.
  std::span<const Vec3> WorldPoints() const;
  // Whether the kept quads still draw what the line would be made into now, as far as anything but its points goes;
  // or would, but that the viewer has moved too far for the line as a whole.
  enum class Hold { Holds, ViewerMoved, Fails };
  Hold HoldOfQuads(const Viewpoint& view, const BuiltLine::Style& style) const;
  bool HasQuadsFor(const Viewpoint& view, const BuiltLine::Style& style) const {
    return HoldOfQuads(view, style) == Hold::Holds;
  }
  // Of a line whose kept quads hold but for the viewer's place: makes anew the corners at the points that the viewer
  // has moved too far for, if they are few, and tells whether the quads then hold.
  bool Recorner(const Viewpoint& view, const BuiltLine::Style& style) const;
  // Notes, for a line whose quads were just made one to each segment, the viewer that each point's corners are for.
  void NoteCornerSights(const Viewpoint& view) const;
  // Whether the line is of a kind whose corners may be made anew by themselves: a solid line of one width that faces
  // the viewer, in the world or in a space that keeps its shape.
  bool RecornersAtAll() const;
  // The size of a pixel where the line is closest to the viewer, as the quads were made for it.
  float PixelAtNearest(const Viewpoint& view, float scale) const;
  const BuiltLine::Move& MoveOfQuads() const;
  // Where a place in the world of now stood in the world that the quads were made for, if it moved with the object;
  // `move` as MoveOfQuads gives it.
  Vec3 AsWhenQuadsWereMade(const Vec3& place, const BuiltLine::Move& move) const;
  // Notes what the quads that were just made were made from.
  void NoteQuadsMade(const Viewpoint& view, const BuiltLine::Style& style) const;
  // Whether each strip is placed and as wide as when the quads were made.
  bool StripsAsMade() const;
  // HoldOfQuads for a line with strips whose object, or they themselves, have moved or changed their widths.
  Hold HoldOfStrips(const Viewpoint& view, const BuiltLine::Style& style, float steadyEye) const;
  // Puts the kept quads' corners where the object stands now, and those of its strips where they stand.
  void PlaceQuads() const;
  // Puts the corners of the kept quads in a range, and of their rim, where the transform takes them.
  void PlaceCorners(const Mat4& to, std::size_t firstQuad, std::size_t endQuad) const;
  // One past the last of a strip's kept quads.
  std::size_t EndQuadOf(std::size_t strip) const;
  // Notes where the corners of the quads that were just made stand in the object's space.
  void NoteCorners() const;
  // How many points the kept quads' points have lost at the start, if they have otherwise only gained some at the end
  // and the quads can follow them.
  std::optional<std::size_t> DroppedSinceQuads() const;
  // Makes the kept quads follow the points that have lost `dropped` at the start and gained some at the end: only the
  // ends are made anew, and the rest take the colours of their new places. False if nothing could be kept, or the line
  // has come too close to keep its quads.
  bool ShiftQuads(std::size_t dropped) const;
  // Notes the points that the kept quads are made for.
  void NoteQuadsPoints() const;
  BuiltLine::Style StyleIn(const DrawState& state) const;

  mutable BuiltLine built;
};

}  // namespace Corvendale::Engine
