#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/glyphs/font.h"
#include "engine/render/draw_list.h"

namespace Corvendale::Engine {

struct Area {
  Vec2 min{0, 0};
  Vec2 max{1, 1};
};

struct BoxStyle {
  Vec2 size;
  float cornerRadius = 0;
  float borderWidth = 0;
  Color borderColor = kClear;
  Area uv;
};

// A letter or an icon where it stands in a graphic's plane, and the part of the glyph atlas that it shows. Worked out
// once for a layout, since a glyph keeps its place in the atlas for good.
struct LetterQuad {
  Area place;
  Area texels;
};

// Where a glyph's image falls when its pen stands at `at`, one em being `em` long. None for a blank, or a glyph that
// the atlas had no room for.
std::optional<LetterQuad> PlaceLetter(const Glyph& glyph, Vec2 at, float em);

// The quads that a graphic drew in an earlier frame, kept for as long as they draw what it shows, so that a graphic
// that has not changed costs a frame no more than a look at them, and one that has only moved the moving of their
// corners.
struct KeptQuads {
  std::vector<FlatQuad> quads;     // as they were last drawn
  std::vector<PackedVec2> places;  // of each corner, in the graphic's plane
  Vec3 origin{};
  Vec3 right{};
  Vec3 up{};
  float margin = 0;
  bool isMade = false;

  // Where the graphic stood when it was last drawn, worked out from its object's transform of that version and the
  // bounds and middle of then: as long as those stay, so does all of this, and a still graphic costs only the test
  // whether it is in view.
  struct Placement {
    std::uint32_t transformVersion = 0;
    Bounds bounds;
    Vec2 middle{};
    Vec3 origin{};
    Vec3 right{};
    Vec3 up{};
    Vec3 centre{};  // of the bounds, in the world
    float radius = 0;
    float leastScale = 0;  // of the plane's two axes
    bool hasArea = false;
    bool isMade = false;
  };
  Placement placement;
  // The margin last worked out, which holds while the one needed stays above `stepBelow`, the step below it, and at
  // most that one.
  float steppedMargin = 0;
  float stepBelow = 0;
};

// Adds one graphic's quads to a draw list. Places are in the graphic's plane, from its rectangle's centre.
class FlatPen {
 public:
  // `bounds` are those of all that the graphic draws, in its object's space.
  FlatPen(DrawList& list, const Graphic& graphic, const DrawState& state, const Bounds& bounds)
      : FlatPen(list, graphic, state, bounds, graphic.Owner().LocalToWorld(), graphic.Centre()) {}
  // For a graphic that stands in for many: drawn at `toWorld` in place of its object's transform, its rectangle's
  // centre at `middle`.
  FlatPen(DrawList& list, const Graphic& graphic, const DrawState& state, const Bounds& bounds, const Mat4& toWorld,
          Vec2 middle);
  // For a graphic that draws within its rectangle.
  FlatPen(DrawList& list, const Graphic& graphic, const DrawState& state)
      : FlatPen(list, graphic, state, graphic.Graphic::LocalBounds()) {}
  // For a graphic that keeps its quads in `kept`, drawn at its object's transform with its rectangle's centre at
  // `middle`: the same as the others, but that it takes its place from `kept` while its transform keeps its version.
  FlatPen(DrawList& list, const Graphic& graphic, const DrawState& state, const Bounds& bounds, Vec2 middle,
          KeptQuads& kept);

  // If not, draw nothing.
  bool IsInView() const { return inView; }
  // How far a quad must reach beyond an edge to smooth it.
  float Margin() const { return margin; }
  Vec3 ToWorld(Vec2 place) const { return origin + right * place.x + up * place.y; }
  // A vertex of this colour, tinted by the material and faded by the groups.
  FlatVertex Vertex(Color color) const { return {.color = Pixel::From(color * tint)}; }
  // The material's colour, faded by the groups.
  Color Tint() const { return tint; }

  // Draws `kept` if it was made from what the graphic shows now, as the caller tells (`sameLook`), and, if the quads
  // reach out by the margin or follow it in their form (`usesMargin`), for the margin of now, which changes only in
  // steps. Moves the corners first if the graphic has moved. Otherwise it returns false, and what is drawn from now on
  // goes into `kept` until FinishKeeping, which draws it and tells whether it was kept. Nothing is kept while the draw
  // list keeps no geometry.
  bool DrawKept(KeptQuads& kept, bool sameLook, bool usesMargin);
  bool FinishKeeping();

  // Leaves out whatever is drawn outside from now on.
  void Crop(const Area& area) { crop = area; }
  // In the graphic's colour.
  void Box(const BoxStyle& style);
  void Letter(const LetterQuad& letter, Color color, const Outline& outline);
  // A quad of any form, its corners at these places; their positions are worked out here.
  void Corners(FlatQuad quad, const std::array<Vec2, 4>& places);

 private:
  // `local` and `uv` are the values at the area's corners.
  void Quad(FlatVertex vertex, const Area& area, const Area& local, const Area& uv);
  // Tells whether the graphic is in view, and if so begins its quads: seen from `centre`, with its bounds this far
  // around it, and its plane's axes scaled by at least `leastScale`. `kept`, if any, remembers the margin.
  void Begin(const DrawState& state, const Vec3& centre, float radius, bool hasArea, float leastScale, KeptQuads* kept);

  DrawList& list;
  const Graphic& graphic;
  Vec3 origin;
  Vec3 right;
  Vec3 up;
  Color tint;
  float margin = 0;
  // The vertex of the last letter, and what it was made from: most letters of a text share it.
  FlatVertex letterVertex;
  std::optional<std::array<Color, 2>> letterColors;  // the letter's and the outline's
  float letterOutlineEm = 0;
  bool inView = false;
  std::optional<Area> crop;
  KeptQuads* keeping = nullptr;
};

}  // namespace Corvendale::Engine
