#include "engine/render/draw_list.h"
#include "engine/render/renderers.h"

namespace Corvendale::Engine {
namespace {

constexpr int kMostHalvings = 14;
// Corners sharper than this (120°) get no mitre, which would be a long spike.
constexpr float kSharpestMitreCosine = -0.5F;

// A place on the line's middle.
struct Station {
  Vec3 position;
  Vec3 side;        // to the edge of a line two metres wide
  float share = 0;  // 0 at the first point, 1 at the last
  float metres = 0;
};

Vec3 Mitre(const Vec3& side, const Vec3& neighbour) {
  const float cosine = Dot(side, neighbour);
  return cosine < kSharpestMitreCosine ? side : (side + neighbour) / (1 + cosine);
}

// Turns one line into quads for one viewpoint.
class Ribbon {
 public:
  Ribbon(const LineRenderer& line, DrawList& list, float alpha)
      : line(line), list(list), tint(line.material.color * kWhite.WithAlpha(alpha)) {}

  void Draw() const {
    const std::size_t count = line.points.size();
    const std::size_t segments = line.loop ? count : count - 1;
    Vec3 before = line.loop ? SideOf(count - 1) : kZero;
    Vec3 side = SideOf(0);
    float metres = 0;
    for (std::size_t i = 0; i < segments; ++i) {
      const Vec3 after = i + 1 < segments || line.loop ? SideOf(i + 1) : kZero;
      const Station from{Point(i), Mitre(side, before), static_cast<float>(i) / segments, metres};
      if (side != kZero) {
        metres += Distance(from.position, Point(i + 1));
        Segment(from, {Point(i + 1), Mitre(side, after), static_cast<float>(i + 1) / segments, metres}, side, 0);
      }
      before = std::exchange(side, after);
    }
  }

 private:
  Vec3 Point(std::size_t index) const {
    const Vec3& point = line.points[index % line.points.size()];
    return line.worldSpace ? point : line.Owner().TransformPoint(point);
  }

  // Zero for a segment that has no length, points at the viewer or is not finite.
  Vec3 SideOf(std::size_t segment) const {
    const Vec3 from = Point(segment);
    Vec3 normal = list.View().eye - from;
    if (line.facing != LineFacing::Viewer) {
      normal = line.facing == LineFacing::LocalZ ? line.Owner().Forward() : line.Owner().Up();
    }
    const Vec3 side = Cross(Point(segment + 1) - from, normal);
    const float length = Length(side);
    return length > 0 && std::isfinite(length) ? side / length : kZero;
  }

  // A width in pixels does not change evenly along a segment that passes close by, so such a one is halved.
  void Segment(const Station& from, const Station& to, const Vec3& side, int halvings) const {
    const Station middle{(from.position + to.position) / 2.0F, side, (from.share + to.share) / 2,
                         (from.metres + to.metres) / 2};
    if (halvings < kMostHalvings && to.metres - from.metres > Distance(middle.position, list.View().eye)) {
      Segment(from, middle, side, halvings + 1);
      Segment(middle, to, side, halvings + 1);
      return;
    }
    const auto [fromLeft, fromRight] = Edges(from);
    const auto [toLeft, toRight] = Edges(to);
    list.AddQuad({fromLeft, toLeft, toRight, fromRight});
  }

  float WidthAt(float share) const {
    const std::size_t count = line.points.size();
    if (line.pointWidths.size() != count) return Lerp(line.width, line.endWidth.value_or(line.width), share);
    const float place = share * static_cast<float>(line.loop ? count : count - 1);
    const auto before = static_cast<std::size_t>(place);
    return Lerp(line.pointWidths[before % count], line.pointWidths[(before + 1) % count], place - std::floor(place));
  }

  std::pair<FlatVertex, FlatVertex> Edges(const Station& at) const {
    const float pixel = list.View().PixelSizeAt(at.position);
    const float width = WidthAt(at.share);
    const float half = std::max(width, line.minPixels * pixel) / 2;
    const float reach = half + pixel;
    FlatVertex vertex{.box = {line.dashLength > 0 ? line.dashLength / 2 : FlatVertex::kEndless, half, 0, 0},
                      .dashPeriod = 2 * line.dashLength,
                      .color = Pixel::From(Lerp(line.color, line.endColor.value_or(line.color), at.share) * tint)};
    const auto edge = [&](float sign) {
      vertex.position = at.position + at.side * (reach * sign);
      vertex.local = {at.metres + line.dashLength / 2, reach * sign};
      vertex.uv = Vec2(at.share, 0.5F + sign / 2) * line.material.tiling + line.material.offset;
      return vertex;
    };
    return {edge(-1), edge(1)};
  }

  const LineRenderer& line;
  DrawList& list;
  Color tint;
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
  Bounds bounds;
  for (const Vec3& point : points) {
    if (IsFinite(point)) bounds.Include(point);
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
