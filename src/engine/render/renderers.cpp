#include "engine/render/renderers.h"

#include "engine/render/draw_list.h"
#include "engine/render/flat_pen.h"

namespace Corvendale::Engine {
namespace {

constexpr float kArcStepDeg = 6;

// The part of a rectangle that a fill leaves.
Area Filled(Area area, FillFrom from, float amount) {
  const int axis = from == FillFrom::Left || from == FillFrom::Right ? 0 : 1;
  // For a width of 4 filled to 0.25 from the left, 3 is missing, so x from -2 to 2 becomes -2 to
  // -1.
  const float missing = (area.max[axis] - area.min[axis]) * (1 - Clamp01(amount));
  if (from == FillFrom::Left || from == FillFrom::Bottom) {
    area.max[axis] -= missing;
  } else {
    area.min[axis] += missing;
  }
  return area;
}

}  // namespace

void MeshRenderer::Draw(DrawList& list, DrawState& state) const {
  if (mesh && mesh->TriangleCount() > 0) list.AddMesh(*this, *mesh, state);
}

void Shape::Draw(DrawList& list, DrawState& state) const {
  // Comes before DrawAt, which needs a unit in the state, and happens even if the shape then
  // proves to be out of view.
  list.StartBacking(*this, state);
  DrawAt(list, state, Owner().LocalToWorld(), size, true);
}

void Shape::DrawAt(DrawList& list, const DrawState& state, const Mat4& toWorld, Vec2 shown, bool keeps) const {
  const Vec2 centre = (0.5F - pivot) * shown;
  const Bounds bounds = Bounds::Around(Vec3(centre, 0), Vec3(shown, 0));
  // A pen that keeps its quads is not given `toWorld`, so a caller that passes `keeps` must pass
  // the owner's own transform.
  FlatPen pen =
      keeps ? FlatPen(list, *this, state, bounds, centre, kept) : FlatPen(list, *this, state, bounds, toWorld, centre);
  if (!pen.IsInView()) return;
  const Look look{shown, cornerRadius, borderWidth, borderColor, color, pen.Tint(), material.tiling, material.offset};
  if (keeps && pen.DrawKept(kept, look == keptLook, true)) return;
  pen.Box({.size = shown, .cornerRadius = cornerRadius, .borderWidth = borderWidth, .borderColor = borderColor});
  if (keeps && pen.FinishKeeping()) keptLook = look;
}

void Arc::Draw(DrawList& list, DrawState& state) const {
  FlatPen pen(list, *this, state, Graphic::LocalBounds(), Centre(), kept);
  const float sweep = std::clamp(sweepDeg, -360.0F, 360.0F);
  // To the middle of the band: a size of 1 and a thickness of 0.1 give 0.45, which puts the outer
  // edge at 0.5.
  const float radius = (std::min(size.x, size.y) - thickness) / 2;
  // The negated comparisons turn away NaN as well as zero, and a band too thick to leave a ring.
  if (!pen.IsInView() || !(std::abs(sweep) > 0) || !(radius > 0)) return;
  const Look look{size, thickness, startDeg, sweep, roundEnds, color, pen.Tint()};
  // Its quads are bent along it by their margin, so they are kept only while that stays the same.
  if (pen.DrawKept(kept, look == keptLook, true)) return;

  // The ring is a long rounded box, bent: x runs along it from its middle, y across.
  const bool closed = std::abs(sweep) == 360;
  const float halfLength = std::abs(sweep) * kDegToRad * radius / 2;
  // A closed ring has no ends to smooth, and a margin there would make it overlap itself at the
  // seam.
  const float endX = closed ? halfLength : halfLength + pen.Margin();
  const float edgeY = thickness / 2 + pen.Margin();
  const float middle = (startDeg + sweep / 2) * kDegToRad;
  // Rounded up, so that no step is wider than kArcStepDeg: a sweep of 100 takes 17 steps.
  const int steps = static_cast<int>(std::ceil(std::abs(sweep) / kArcStepDeg));
  FlatVertex vertex = pen.Vertex(color);
  vertex.box = {closed ? FlatVertex::kEndless : halfLength, thickness / 2,
                roundEnds ? std::min(thickness / 2, halfLength) : 0, 0};
  FlatQuad quad;
  std::array<Vec2, 4> places;
  const auto corner = [&](int index, int step, float y) {
    // `local` stays on the straight box while the place is bent around the centre. Sine for x and
    // cosine for y put angle 0 at the top.
    vertex.local = {Lerp(-endX, endX, static_cast<float>(step) / steps), y};
    const float angle = middle + vertex.local.x / radius;
    places[index] = Vec2(std::sin(angle), std::cos(angle)) * (radius + y);
    quad[index] = vertex;
  };
  // Neighbouring quads work out their common edge from the same step, so no gap opens between
  // them.
  for (int i = 0; i < steps; ++i) {
    corner(0, i, -edgeY);
    corner(1, i, edgeY);
    corner(2, i + 1, edgeY);
    corner(3, i + 1, -edgeY);
    pen.Corners(quad, places);
  }
  if (pen.FinishKeeping()) keptLook = look;
}

void Image::Draw(DrawList& list, DrawState& state) const {
  list.StartBacking(*this, state);
  DrawAt(list, state, Owner().LocalToWorld(), true);
}

void Image::DrawAt(DrawList& list, const DrawState& state, const Mat4& toWorld, bool keeps) const {
  FlatPen pen = keeps ? FlatPen(list, *this, state, Graphic::LocalBounds(), Centre(), kept)
                      : FlatPen(list, *this, state, Graphic::LocalBounds(), toWorld, Centre());
  if (!pen.IsInView() || !(fillAmount > 0)) return;
  const float side = std::min(size.x, size.y);
  if (icon != Icon::None && (iconQuad.icon != icon || iconQuad.side != side)) {
    iconQuad = {icon, side,
                PlaceLetter(Fonts::Get().Find(Typeface::Icons, static_cast<char32_t>(icon)), Vec2(-side / 2), side)};
  }
  const Look look{icon,         size,    uvMin, uvMax,      fillAmount,      fillFrom,
                  cornerRadius, outline, color, pen.Tint(), material.tiling, material.offset};
  if (keeps && pen.DrawKept(kept, look == keptLook, icon == Icon::None)) return;
  // Must come before the box or letter is added. Kept quads are already cropped, which is why the
  // fill is part of the Look.
  if (fillAmount < 1) pen.Crop(Filled({-size / 2.0F, size / 2.0F}, fillFrom, fillAmount));
  if (icon == Icon::None) {
    pen.Box({.size = size, .cornerRadius = cornerRadius, .uv = {uvMin, uvMax}});
  } else if (iconQuad.quad) {
    pen.Letter(*iconQuad.quad, color, outline);
  }
  if (keeps && pen.FinishKeeping()) keptLook = look;
}

}  // namespace Corvendale::Engine
