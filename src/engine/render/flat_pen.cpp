#include "engine/render/flat_pen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace Corvendale::Engine {
namespace {

constexpr float kMarginPixels = 1.5F;
constexpr float kWidestOutlineEm = 0.08F;
// Margins come in steps of this ratio, each the least step that is as wide as needed: as the viewer comes closer a
// quad needs less, and one that reaches a little further only covers more pixels that it leaves clear. A quad drawn
// from what was kept then has the very corners that one made anew would have, so that where it meets what is already
// in the depth buffer at a flat angle the same pixels win; corners only a rounding apart would tip some of them.
constexpr float kMarginStep = 1.5F;

// Every step that a float can hold, from the least above zero up to the first that is infinite, so that a margin is
// found without a logarithm: each graphic drawn asks for one.
constexpr int kLeastStep = -260;
constexpr int kLargestStep = 220;

// The least step that is as wide as needed, and the step below it.
float SteppedMargin(float needed, float& below) {
  below = needed;
  if (!(needed > 0) || !std::isfinite(needed)) return needed;
  static const std::array<float, kLargestStep - kLeastStep + 1> steps = [] {
    std::array<float, kLargestStep - kLeastStep + 1> all{};
    for (int step = kLeastStep; step <= kLargestStep; ++step) {
      all[step - kLeastStep] = std::pow(kMarginStep, static_cast<float>(step));
    }
    return all;
  }();
  // The power of two below `needed` puts its step within two above a first guess that is never too high.
  const auto bits = std::bit_cast<std::uint32_t>(needed);
  const int exponent = static_cast<int>(bits >> 23U) - 127;
  const double stepsPerDoubling = 1 / std::log2(static_cast<double>(kMarginStep));
  const int guess = exponent <= -127
                        ? kLeastStep
                        : std::max(kLeastStep, static_cast<int>(std::floor(exponent * stepsPerDoubling)) - 1);
  std::size_t step = static_cast<std::size_t>(guess - kLeastStep);
  while (steps[step] < needed) ++step;
  below = step > 0 ? steps[step - 1] : 0;
  return steps[step];
}

// Four floats that the processor works on at once: the coordinates of a place, and one to spare.
using Lanes = float __attribute__((vector_size(16)));

Lanes LanesOf(const Vec3& v) { return Lanes{v.x, v.y, v.z, 0}; }

}  // namespace

std::optional<LetterQuad> PlaceLetter(const Glyph& glyph, Vec2 at, float em) {
  const GlyphImage& image = Fonts::Get().ImageOf(glyph);
  if (image.IsEmpty() || !(em > 0)) return std::nullopt;
  return LetterQuad{{at + image.min * em, at + image.max * em}, {image.texelMin, image.texelMax}};
}

FlatPen::FlatPen(DrawList& list, const Graphic& graphic, const DrawState& state, const Bounds& bounds,
                 const Mat4& toWorld, Vec2 middle)
    : list(list), graphic(graphic), tint(graphic.material.color * kWhite.WithAlpha(state.alpha)) {
  origin = toWorld * Vec4(middle, 0, 1);
  right = toWorld[0];
  up = toWorld[1];
  const Vec2 scale(Length(right), Length(up));
  const Vec3 centre = toWorld * Vec4(bounds.Centre(), 1);
  Begin(state, centre, glm::length(Vec2(bounds.Size()) * scale) / 2, scale.x > 0 && scale.y > 0,
        std::min(scale.x, scale.y), nullptr);
}

FlatPen::FlatPen(DrawList& list, const Graphic& graphic, const DrawState& state, const Bounds& bounds, Vec2 middle,
                 KeptQuads& kept)
    : list(list), graphic(graphic), tint(graphic.material.color * kWhite.WithAlpha(state.alpha)) {
  const Object& object = graphic.Owner();
  KeptQuads::Placement& placed = kept.placement;
  const std::uint32_t version = object.TransformVersion();
  if (!DrawList::keepsGeometry || !placed.isMade || placed.transformVersion != version || placed.middle != middle ||
      placed.bounds.min != bounds.min || placed.bounds.max != bounds.max) {
    // Worked out just as the other constructor does, to the bit.
    const Mat4& toWorld = object.LocalToWorld();
    const Vec3 placedOrigin = toWorld * Vec4(middle, 0, 1);
    const Vec3 placedRight = toWorld[0];
    const Vec3 placedUp = toWorld[1];
    const Vec2 scale(Length(placedRight), Length(placedUp));
    placed = {.transformVersion = version,
              .bounds = bounds,
              .middle = middle,
              .origin = placedOrigin,
              .right = placedRight,
              .up = placedUp,
              .centre = toWorld * Vec4(bounds.Centre(), 1),
              .radius = glm::length(Vec2(bounds.Size()) * scale) / 2,
              .leastScale = std::min(scale.x, scale.y),
              .hasArea = scale.x > 0 && scale.y > 0,
              .isMade = true};
  }
  origin = placed.origin;
  right = placed.right;
  up = placed.up;
  Begin(state, placed.centre, placed.radius, placed.hasArea, placed.leastScale, &kept);
}

void FlatPen::Begin(const DrawState& state, const Vec3& centre, float radius, bool hasArea, float leastScale,
                    KeptQuads* kept) {
  inView = hasArea && list.View().Sees(centre, radius);
  if (!inView) return;
  const float needed = kMarginPixels * list.View().PixelSizeAt(centre) / leastScale;
  if (kept != nullptr && needed > kept->stepBelow && needed <= kept->steppedMargin) {
    margin = kept->steppedMargin;
  } else {
    float below = 0;
    margin = SteppedMargin(needed, below);
    if (kept != nullptr) {
      kept->steppedMargin = margin;
      kept->stepBelow = below;
    }
  }
  list.StartQuads(graphic, centre, state);
}

bool FlatPen::DrawKept(KeptQuads& kept, bool sameLook, bool usesMargin) {
  if (!DrawList::keepsGeometry) return false;
  const bool marginHolds = !usesMargin || kept.margin == margin;
  if (kept.isMade && sameLook && marginHolds) {
    if (kept.origin != origin || kept.right != right || kept.up != up) {
      // As ToWorld gives them, the three coordinates at once.
      const Lanes from = LanesOf(origin);
      const Lanes across = LanesOf(right);
      const Lanes upwards = LanesOf(up);
      const PackedVec2* place = kept.places.data();
      const auto move = [&](FlatVertex& vertex) {
        const Lanes moved = (from + across * place->x) + upwards * place->y;
        vertex.position.x = moved[0];
        vertex.position.y = moved[1];
        vertex.position.z = moved[2];
        ++place;
      };
      for (FlatQuad& quad : kept.quads) {
        move(quad[0]);
        move(quad[1]);
        move(quad[2]);
        move(quad[3]);
      }
      kept.origin = origin;
      kept.right = right;
      kept.up = up;
    }
    list.AddKeptQuads(kept.quads);
    return true;
  }
  keeping = &kept;
  kept.isMade = false;
  kept.quads.clear();
  kept.places.clear();
  kept.origin = origin;
  kept.right = right;
  kept.up = up;
  kept.margin = margin;
  return false;
}

bool FlatPen::FinishKeeping() {
  if (keeping == nullptr) return false;
  keeping->isMade = true;
  list.AddKeptQuads(keeping->quads);
  keeping = nullptr;
  return true;
}

void FlatPen::Box(const BoxStyle& style) {
  const Vec2 half = style.size / 2.0F;
  if (!(half.x > 0 && half.y > 0)) return;
  FlatVertex vertex = Vertex(graphic.color);
  vertex.rimColor = Pixel::From(style.borderColor * tint);
  if (vertex.color.a == 0 && (style.borderWidth <= 0 || vertex.rimColor.a == 0)) return;
  vertex.box = Vec4(half, std::clamp(style.cornerRadius, 0.0F, std::min(half.x, half.y)), style.borderWidth);

  const Area area{-half - margin, half + margin};
  const auto uvAt = [&](Vec2 place) {
    return glm::mix(style.uv.min, style.uv.max, place / style.size + 0.5F) * graphic.material.tiling +
           graphic.material.offset;
  };
  Quad(vertex, area, area, {uvAt(area.min), uvAt(area.max)});
}

void FlatPen::Letter(const LetterQuad& letter, Color color, const Outline& outline) {
  if (letterColors != std::array{color, outline.color} || letterOutlineEm != outline.widthEm) {
    letterVertex = Vertex(color);
    letterVertex.isGlyph = 1;
    if (outline.widthEm > 0) {
      letterVertex.box.w = std::min(outline.widthEm, kWidestOutlineEm) * Fonts::kTexelsPerEm;
      letterVertex.rimColor = Pixel::From(outline.color.WithAlpha(outline.color.a * color.a * tint.a));
    }
    letterColors = {color, outline.color};
    letterOutlineEm = outline.widthEm;
  }
  Quad(letterVertex, letter.place, letter.texels, {});
}

void FlatPen::Quad(FlatVertex vertex, const Area& area, const Area& local, const Area& uv) {
  Area shown = area;
  Area shownLocal = local;
  Area shownUv = uv;
  if (crop) {
    shown = {glm::max(area.min, crop->min), glm::min(area.max, crop->max)};
    if (shown.min.x >= shown.max.x || shown.min.y >= shown.max.y) return;
    const Area share{(shown.min - area.min) / (area.max - area.min), (shown.max - area.min) / (area.max - area.min)};
    shownLocal = {glm::mix(local.min, local.max, share.min), glm::mix(local.min, local.max, share.max)};
    shownUv = {glm::mix(uv.min, uv.max, share.min), glm::mix(uv.min, uv.max, share.max)};
  }
  const auto corner = [&](Vec2 Area::*x, Vec2 Area::*y) {
    vertex.position = ToWorld({(shown.*x).x, (shown.*y).y});
    vertex.local = {(shownLocal.*x).x, (shownLocal.*y).y};
    vertex.uv = {(shownUv.*x).x, (shownUv.*y).y};
    return vertex;
  };
  const FlatQuad quad{corner(&Area::min, &Area::min), corner(&Area::min, &Area::max), corner(&Area::max, &Area::max),
                      corner(&Area::max, &Area::min)};
  if (keeping == nullptr) return list.AddQuad(quad);
  keeping->quads.push_back(quad);
  keeping->places.insert(keeping->places.end(),
                         {PackedVec2(shown.min.x, shown.min.y), PackedVec2(shown.min.x, shown.max.y),
                          PackedVec2(shown.max.x, shown.max.y), PackedVec2(shown.max.x, shown.min.y)});
}

void FlatPen::Corners(FlatQuad quad, const std::array<Vec2, 4>& places) {
  for (std::size_t i = 0; i < quad.size(); ++i) quad[i].position = ToWorld(places[i]);
  if (keeping == nullptr) return list.AddQuad(quad);
  keeping->quads.push_back(quad);
  keeping->places.insert(keeping->places.end(), places.begin(), places.end());
}

}  // namespace Corvendale::Engine
