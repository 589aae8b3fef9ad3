#include "engine/script/overlaps.h"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "core/tools/strings.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderers.h"
#include "engine/scene/scene.h"
#include "engine/text/text.h"

namespace Corvendale::Engine {
namespace {

// Areas that meet by less than this, in pixels, only touch: a text's line box reaches above and below its letters.
constexpr float kTouchPixels = 2;
// A shape or line at least this opaque in itself hides what lies behind it, as a panel's backing does; a fainter one
// only tints what it lies over. A group's fade does not count: what the eye still sees, faded, still lies over what is
// behind it.
constexpr float kCoveringAlpha = 0.5F;
// Parts of a thing's path that a report names, from its own object up.
constexpr int kNamedLevels = 3;

std::span<const DesignedOverlap> designed;
std::span<const UncrossedLines> uncrossed;

enum class Kind { Text, Icon, Panel, Area, Line };

// Something shown, as the corners of its rectangle on the view, in pixels; a line as its object alone.
struct Shown {
  const Object* object = nullptr;
  const Graphic* graphic = nullptr;  // none for an area
  // Of a graphic that a node draws in its stead, which node and which of the copies; each copy is a thing of its own.
  const RenderNode* standsIn = nullptr;
  std::size_t copy = 0;
  Kind kind = Kind::Text;
  std::string text;
  std::array<Vec2, 4> corners{};
  Vec2 min{};
  Vec2 max{};
  float distance = 0;  // of its middle from the eye
};

// A line as it is seen: its points on the view, in pixels, and in the world.
struct SeenLine {
  Shown item;
  const LineRenderer* renderer;
  std::uint32_t strip = 0;  // of a line with strips
  std::vector<Vec2> points;
  std::vector<Vec3> world;
};

bool Holds(const Object& outer, const Object* inner) {
  for (; inner != nullptr; inner = inner->Parent()) {
    if (inner == &outer) return true;
  }
  return false;
}

// Whether the two are parts of one thing, one of them holding the other.
bool AreOneThing(const Shown& a, const Shown& b) {
  if (a.standsIn != b.standsIn || a.copy != b.copy) return false;
  return Holds(*a.object, b.object) || Holds(*b.object, a.object);
}

bool IsOnOrBelow(const Object* object, std::string_view name) {
  for (; object != nullptr; object = object->Parent()) {
    if (object->Name() == name) return true;
  }
  return false;
}

// A pair of the table that allows the two to overlap, and which of them it wants on top; none if no pair does.
struct Allowed {
  const DesignedOverlap* pair;
  bool aIsOver;
};

// Whether the pair allows `over` on `under`. Where one of its names holds the other, as a map holds its markers, the
// one below must not also lie on the other's part: two markers on one map are not a marker on the map.
bool Allows(const DesignedOverlap& pair, const Shown& over, const Shown& under) {
  if (!IsOnOrBelow(over.object, pair.over) || !IsOnOrBelow(under.object, pair.under)) return false;
  if (!pair.except.empty() && (IsOnOrBelow(over.object, pair.except) || IsOnOrBelow(under.object, pair.except))) {
    return false;
  }
  if (!pair.underWithin.empty() && !IsOnOrBelow(under.object, pair.underWithin)) return false;
  if (!pair.overWithin.empty() && !IsOnOrBelow(over.object, pair.overWithin)) return false;
  return pair.over == pair.under || !IsOnOrBelow(under.object, pair.over);
}

std::optional<Allowed> FindDesigned(const Shown& a, const Shown& b) {
  for (const DesignedOverlap& pair : designed) {
    if (!pair.within.empty() && !(IsOnOrBelow(a.object, pair.within) && IsOnOrBelow(b.object, pair.within))) continue;
    if (Allows(pair, a, b)) return Allowed{&pair, true};
    if (Allows(pair, b, a)) return Allowed{&pair, false};
  }
  return std::nullopt;
}

bool IsOn(const Object* object, std::string_view name, std::string_view within) {
  return IsOnOrBelow(object, name) && (within.empty() || IsOnOrBelow(object, within));
}

// Whether the table keeps the two lines off each other.
bool AreKeptApart(const Object* a, const Object* b) {
  return std::ranges::any_of(uncrossed, [&](const UncrossedLines& pair) {
    const auto keeps = [&pair](const Object* line, const Object* other) {
      return IsOn(line, pair.line, pair.lineWithin) && IsOn(other, pair.other, pair.otherWithin);
    };
    return keeps(a, b) || keeps(b, a);
  });
}

// Whether two segments cross where neither is all but parallel to the other: where, if they do.
std::optional<Vec2> Intersection(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d) {
  const Vec2 ab = b - a;
  const Vec2 cd = d - c;
  const float across = ab.x * cd.y - ab.y * cd.x;
  if (std::abs(across) <= 1e-6F * glm::length(ab) * glm::length(cd)) return std::nullopt;
  const Vec2 ac = c - a;
  const float t = (ac.x * cd.y - ac.y * cd.x) / across;
  const float u = (ac.x * ab.y - ac.y * ab.x) / across;
  if (t < 0 || t > 1 || u < 0 || u > 1) return std::nullopt;
  return a + ab * t;
}

class Search {
 public:
  explicit Search(const Vec2& viewPixels)
      : camera(Camera::Main()), viewProjection(camera.ViewProjection()), viewPixels(viewPixels) {
    // The same list that the frame draws from this view, for the order in which it draws.
    drawn.notesTurns = true;
    drawn.Build(Scene::Current().Root(), camera,
                Viewpoint(camera.Owner().Position(), {&viewProjection, 1}, static_cast<int>(viewPixels.y)), {});
  }

  void Collect(const Object& object, const ClipVolume* clip) {
    if (!object.IsActiveInHierarchy()) return;
    for (const auto& component : object.Components()) {
      const RenderNode* node = component->AsRenderNode();
      if (node == nullptr || !camera.layers.Contains(object.Layer()) || !node->IsEnabled()) continue;
      if (const auto* group = dynamic_cast<const ClipGroup*>(node); group != nullptr && group->volume) {
        clip = group->volume.Get();
      }
    }
    for (const auto& component : object.Components()) {
      if (const auto* area = dynamic_cast<const ClearArea*>(component.get()); area != nullptr && area->IsEnabled()) {
        AddArea(*area);
        continue;
      }
      const RenderNode* node = component->AsRenderNode();
      if (node == nullptr || !camera.layers.Contains(object.Layer())) continue;
      if (const auto* line = dynamic_cast<const LineRenderer*>(node); line != nullptr) {
        if (line->IsShown() && line->color.a * line->material.color.a >= kCoveringAlpha) {
          AddLine(*line);
        }
        continue;
      }
      if (const auto* graphic = dynamic_cast<const Graphic*>(node); graphic != nullptr && graphic->IsShown()) {
        Add(*graphic, graphic->clip ? graphic->clip.Get() : clip);
      } else if (graphic == nullptr && node->IsEnabled()) {
        standIns.clear();
        node->ListShownGraphics(standIns);
        for (const StandInGraphic& standIn : standIns) AddStandIn(*node, standIn, clip);
      }
    }
    for (const Object& child : object.Children()) Collect(child, clip);
  }

  std::vector<std::string> Report() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        const Shown& a = shown[i];
        const Shown& b = shown[j];
        if (a.kind == Kind::Area && b.kind == Kind::Area) continue;
        if (AreOneThing(a, b) || !Overlap(a, b)) continue;
        const std::optional<Allowed> allowed = FindDesigned(a, b);
        if (!allowed) {
          lines.push_back(fmt::format("{} overlaps {}", Describe(a), Describe(b)));
        } else if (IsWrongWayUp(a, b, *allowed)) {
          const Shown& over = allowed->aIsOver ? a : b;
          const Shown& under = allowed->aIsOver ? b : a;
          lines.push_back(fmt::format("{} overlaps {} but is drawn under it", Describe(over), Describe(under)));
        }
      }
    }
    for (const SeenLine& line : seenLines) {
      for (const Shown& thing : shown) {
        if ((thing.kind != Kind::Text && thing.kind != Kind::Panel) || AreOneThing(line.item, thing)) continue;
        const std::optional<float> crossing = Crossing(line, thing);
        if (!crossing) continue;
        // A line that passes further off than the thing, and is depth-tested, hides behind it, or behind a surface
        // between.
        const bool mayHide = line.renderer->material.depthTest == DepthTest::Normal;
        const bool isOver = !(mayHide && *crossing > thing.distance) && IsDrawnOver(line, thing);
        // A line under a text covers nothing of it; one under a panel is itself covered.
        if (thing.kind == Kind::Text && !isOver) continue;
        const std::optional<Allowed> allowed = FindDesigned(line.item, thing);
        if (!allowed) {
          // Which lies on top tells a line that covers a panel from one that the panel covers.
          lines.push_back(fmt::format("{} overlaps {}{}", Describe(line.item), Describe(thing),
                                      isOver ? "" : " and is covered by it"));
        } else if (IsWrongWayUp(line, thing, *crossing, *allowed)) {
          const Shown& over = allowed->aIsOver ? line.item : thing;
          const Shown& under = allowed->aIsOver ? thing : line.item;
          lines.push_back(fmt::format("{} overlaps {} but is drawn under it", Describe(over), Describe(under)));
        }
      }
    }
    // Each two lines once, however many of their strips cross.
    std::vector<std::pair<const LineRenderer*, const LineRenderer*>> crossed;
    for (std::size_t i = 0; i < seenLines.size(); ++i) {
      for (std::size_t j = i + 1; j < seenLines.size(); ++j) {
        const SeenLine& a = seenLines[i];
        const SeenLine& b = seenLines[j];
        if (AreOneThing(a.item, b.item) || !AreKeptApart(a.item.object, b.item.object)) continue;
        if (PointsInto(a, *b.renderer) || PointsInto(b, *a.renderer)) continue;
        const auto seen = [&](const auto& pair) {
          return pair == std::pair(a.renderer, b.renderer) || pair == std::pair(b.renderer, a.renderer);
        };
        if (std::ranges::any_of(crossed, seen) || !Cross(a, b)) continue;
        crossed.emplace_back(a.renderer, b.renderer);
        lines.push_back(fmt::format("{} overlaps {}", Describe(a.item), Describe(b.item)));
      }
    }
    return lines;
  }

  std::vector<ShownOnView> Items() const {
    std::vector<ShownOnView> items;
    for (const Shown& item : shown) {
      if (item.kind != Kind::Area) items.push_back({item.object, Describe(item), item.min, item.max});
    }
    return items;
  }

 private:
  // Whether the line is drawn after the thing, over it. A line whose order is not known, as one that a node draws for
  // many, is passed over.
  bool IsDrawnOver(const SeenLine& line, const Shown& thing) const {
    if (thing.graphic == nullptr) return false;
    const auto lineTurn = drawn.TurnOf(*line.renderer, line.strip);
    const auto thingTurn = drawn.TurnOf(*thing.graphic);
    return lineTurn && thingTurn && *thingTurn < *lineTurn;
  }

  // The line, or each of its strips as a line of its own.
  void AddLine(const LineRenderer& line) {
    const std::span<const Vec3> points(line.points);
    if (line.strips.empty()) return AddLine(line, points, 0, LineStrip{});
    std::size_t first = 0;
    for (std::uint32_t strip = 0; strip < line.strips.size(); ++strip) {
      const std::size_t end = std::clamp<std::size_t>(line.strips[strip].end, first, points.size());
      AddLine(line, points.subspan(first, end - first), strip, line.strips[strip]);
      first = end;
    }
  }

  // A line is drawn up to where it passes the near plane: each run of it before the eye is seen as a line of its own.
  void AddLine(const LineRenderer& line, std::span<const Vec3> points, std::uint32_t strip, const LineStrip& placed) {
    SeenLine seen{.item = {.object = &line.Owner(), .kind = Kind::Line}, .renderer = &line, .strip = strip};
    const Mat4& toWorld = line.Owner().LocalToWorld();
    const auto put = [&](const Vec3& world, const Vec4& projected) {
      seen.points.push_back((Vec2(projected) / projected.w / 2.0F + 0.5F) * viewPixels);
      seen.world.push_back(world);
    };
    const auto endRun = [&] {
      if (seen.points.size() >= 2) seenLines.push_back(seen);
      seen.points.clear();
      seen.world.clear();
    };
    std::optional<std::pair<Vec3, Vec4>> last;
    const auto add = [&](const Vec3& point) {
      const Vec3 own = placed.position + point * placed.scale;
      const Vec3 world = line.worldSpace ? own : Vec3(toWorld * Vec4(own, 1));
      const Vec4 projected = viewProjection * Vec4(world, 1);
      const bool before = projected.w > camera.nearClip;
      if (last && before != (last->second.w > camera.nearClip)) {
        // Where the segment passes the near plane, as far as it is drawn.
        const float at = (camera.nearClip - last->second.w) / (projected.w - last->second.w);
        put(glm::mix(last->first, world, at), glm::mix(last->second, projected, at));
        if (!before) endRun();
      }
      if (before) put(world, projected);
      last.emplace(world, projected);
    };
    for (const Vec3& point : points) add(point);
    if (line.loop && !points.empty()) add(points[0]);
    endRun();
  }

  // Where a segment of the line passes through the inside of the thing's rectangle, by more than a touch: about how far
  // from the eye the first that does passes there; none if none does.
  std::optional<float> Crossing(const SeenLine& line, const Shown& text) const {
    const Vec2 middle = (text.corners[0] + text.corners[2]) / 2.0F;
    for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
      // The part of the segment within each side, from `low` to `high` of its length.
      float low = 0;
      float high = 1;
      const Vec2 from = line.points[i];
      const Vec2 along = line.points[i + 1] - from;
      for (std::size_t k = 0; k < 4 && low < high; ++k) {
        const Vec2 corner = text.corners[k];
        const Vec2 side = text.corners[(k + 1) % 4] - corner;
        if (glm::length(side) < 1e-3F) continue;
        Vec2 outwards = glm::normalize(Vec2(side.y, -side.x));
        if (glm::dot(middle - corner, outwards) > 0) outwards = -outwards;
        const float out = glm::dot(from - corner, outwards) + kTouchPixels;
        const float step = glm::dot(along, outwards);
        if (std::abs(step) < 1e-6F) {
          if (out > 0) high = low;
        } else if (step > 0) {
          high = std::min(high, -out / step);
        } else {
          low = std::max(low, -out / step);
        }
      }
      if (low < high) {
        const Vec3 there = glm::mix(line.world[i], line.world[i + 1], (low + high) / 2);
        return Distance(there, camera.Owner().Position());
      }
    }
    return std::nullopt;
  }

  // Whether the two lines cross, as seen: where a segment of one passes over a segment of the other, by more than a
  // touch from where either begins or ends, as a line that ends on another meets it.
  // Whether the line ends among the strokes of a mark drawn in several, as a drone's brackets, as seen: it points at
  // what they mark, as the line from a drone's panel to its drone does, rather than cross them.
  bool PointsInto(const SeenLine& line, const LineRenderer& mark) const {
    if (mark.strips.size() < 2) return false;
    Vec2 low(std::numeric_limits<float>::max());
    Vec2 high(std::numeric_limits<float>::lowest());
    for (const SeenLine& stroke : seenLines) {
      if (stroke.renderer != &mark) continue;
      for (const Vec2& point : stroke.points) {
        low = glm::min(low, point);
        high = glm::max(high, point);
      }
    }
    const auto within = [&](const Vec2& point) {
      return glm::all(glm::greaterThan(point, low)) && glm::all(glm::lessThan(point, high));
    };
    return within(line.points.front()) || within(line.points.back());
  }

  static bool Cross(const SeenLine& a, const SeenLine& b) {
    const auto nearAnEnd = [](const SeenLine& line, const Vec2& point) {
      return glm::distance(point, line.points.front()) <= kTouchPixels ||
             glm::distance(point, line.points.back()) <= kTouchPixels;
    };
    for (std::size_t i = 0; i + 1 < a.points.size(); ++i) {
      for (std::size_t k = 0; k + 1 < b.points.size(); ++k) {
        const auto at = Intersection(a.points[i], a.points[i + 1], b.points[k], b.points[k + 1]);
        if (at && !nearAnEnd(a, *at) && !nearAnEnd(b, *at)) return true;
      }
    }
    return false;
  }

  // Whether the one that the pair wants on top is drawn under the other. Not where the pair lets either lie on top, nor
  // where the order of either is not known, nor where the other lies further off and hides behind nearer surfaces, as
  // what lies on the small map's backing hides behind the map: whether one lies between is not known here.
  bool IsWrongWayUp(const Shown& a, const Shown& b, const Allowed& allowed) const {
    if (allowed.pair->over == allowed.pair->under || allowed.pair->eitherWayUp || a.graphic == nullptr ||
        b.graphic == nullptr)
      return false;
    const Shown& over = allowed.aIsOver ? a : b;
    const Shown& under = allowed.aIsOver ? b : a;
    const auto overTurn = drawn.TurnOf(*over.graphic);
    const auto underTurn = drawn.TurnOf(*under.graphic);
    if (!overTurn || !underTurn || *underTurn < *overTurn) return false;
    return under.graphic->material.depthTest != DepthTest::Normal || under.distance <= over.distance;
  }

  // Whether the one that the pair wants on top is seen under the other: the line is seen over the thing where it is
  // drawn after it, unless it is depth-tested and passes further off, where a surface between may hide it. Neither
  // writes depth, so one drawn after the other lies over it whichever is nearer. The line passes `crossing` from the
  // eye where it meets the thing. Not where the pair lets either lie on top, nor where the order of either is not
  // known.
  bool IsWrongWayUp(const SeenLine& line, const Shown& thing, float crossing, const Allowed& allowed) const {
    if (allowed.pair->over == allowed.pair->under || allowed.pair->eitherWayUp || thing.graphic == nullptr) {
      return false;
    }
    const auto lineTurn = drawn.TurnOf(*line.renderer, line.strip);
    const auto thingTurn = drawn.TurnOf(*thing.graphic);
    if (!lineTurn || !thingTurn) return false;
    const bool lineIsSeenOver = *thingTurn < *lineTurn &&
                                !(line.renderer->material.depthTest == DepthTest::Normal && crossing > thing.distance);
    return allowed.aIsOver != lineIsSeenOver;
  }

  void Add(const Graphic& graphic, const ClipVolume* clip) {
    StandInGraphic own{.graphic = &graphic, .toWorld = graphic.Owner().LocalToWorld()};
    std::string text;
    if (const auto* shown = dynamic_cast<const Text*>(&graphic)) {
      text = shown->Plain();
      const Bounds bounds = shown->LocalBounds();
      own.size = Vec2(bounds.Size());
      own.centre = Vec2(bounds.Centre());
      own.text = text;
    } else {
      own.size = graphic.size;
      own.centre = graphic.Centre();
    }
    AddAt({.object = &graphic.Owner(), .graphic = &graphic}, own, clip);
  }

  // Placed by the node, which hides what it stands for.
  void AddStandIn(const RenderNode& node, const StandInGraphic& standIn, const ClipVolume* clip) {
    const Graphic& graphic = *standIn.graphic;
    AddAt({.object = &graphic.Owner(), .graphic = &graphic, .standsIn = &node, .copy = standIn.copy}, standIn,
          graphic.clip ? graphic.clip.Get() : clip);
  }

  void AddAt(Shown item, const StandInGraphic& where, const ClipVolume* clip) {
    const Graphic& graphic = *where.graphic;
    Vec2 size = where.size;
    const Vec2 centre = where.centre;
    if (dynamic_cast<const Text*>(&graphic) != nullptr) {
      item.text = Trim(where.text);
      if (item.text.empty()) return;
    } else if (const auto* image = dynamic_cast<const Image*>(&graphic)) {
      if (image->icon == Icon::None) return;
      item.kind = Kind::Icon;
      size = Vec2(std::min(size.x, size.y));
    } else if (const auto* shape = dynamic_cast<const Shape*>(&graphic)) {
      if (shape->color.a * shape->material.color.a < kCoveringAlpha) return;
      item.kind = Kind::Panel;
    } else {
      return;
    }
    if (size.x <= 0 || size.y <= 0) return;

    std::array<Vec3, 4> world{};
    const Mat4& toWorld = where.toWorld;
    const std::array<Vec2, 4> signs{Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)};
    for (std::size_t i = 0; i < 4; ++i) world[i] = Vec3(toWorld * Vec4(centre + signs[i] * size / 2.0F, 0, 1));
    if (clip != nullptr && !ClipToBox(*clip, world)) return;

    Project(std::move(item), world);
  }

  void AddArea(const ClearArea& area) { Project({.object = &area.Owner(), .kind = Kind::Area}, area.Corners()); }

  // Keeps the item with its corners on the view, if it is seen.
  void Project(Shown item, const std::array<Vec3, 4>& world) {
    item.distance = Distance((world[0] + world[2]) / 2.0F, camera.Owner().Position());
    item.min = Vec2(std::numeric_limits<float>::max());
    item.max = Vec2(std::numeric_limits<float>::lowest());
    for (std::size_t i = 0; i < 4; ++i) {
      const Vec4 projected = viewProjection * Vec4(world[i], 1);
      // Whatever reaches behind the eye is not seen as one area.
      if (projected.w <= camera.nearClip) return;
      item.corners[i] = (Vec2(projected) / projected.w / 2.0F + 0.5F) * viewPixels;
      item.min = glm::min(item.min, item.corners[i]);
      item.max = glm::max(item.max, item.corners[i]);
    }
    if (item.max.x <= 0 || item.max.y <= 0 || item.min.x >= viewPixels.x || item.min.y >= viewPixels.y) return;
    shown.push_back(std::move(item));
  }

  // Cuts the rectangle down to the part that a box lets through, as far as the rectangle lies square to the box; a
  // sphere or disc is taken for the box around it. False if nothing is left.
  static bool ClipToBox(const ClipVolume& clip, std::array<Vec3, 4>& world) {
    const Mat4 toUnit = clip.WorldToUnit();
    const Mat4 fromUnit = glm::inverse(toUnit);
    std::array<Vec3, 4> unit{};
    for (std::size_t i = 0; i < 4; ++i) unit[i] = Vec3(toUnit * Vec4(world[i], 1));
    Vec3 low = glm::min(glm::min(unit[0], unit[1]), glm::min(unit[2], unit[3]));
    Vec3 high = glm::max(glm::max(unit[0], unit[1]), glm::max(unit[2], unit[3]));
    const Vec3 reach = clip.form == ClipVolume::Form::Disc ? Vec3(1, std::numeric_limits<float>::max(), 1) : Vec3(1);
    for (Vec3& corner : unit) corner = glm::clamp(corner, -reach, reach);
    low = glm::max(low, -reach);
    high = glm::min(high, reach);
    if (low.x >= high.x || low.y >= high.y) return false;
    for (std::size_t i = 0; i < 4; ++i) world[i] = Vec3(fromUnit * Vec4(unit[i], 1));
    return true;
  }

  // Whether the two areas share more than a touch within the view: the rectangles around them do, and no side of
  // either parts them.
  bool Overlap(const Shown& a, const Shown& b) const {
    const Vec2 low = glm::max(glm::max(a.min, b.min), Vec2(0));
    const Vec2 high = glm::min(glm::min(a.max, b.max), viewPixels);
    if (high.x - low.x <= kTouchPixels || high.y - low.y <= kTouchPixels) return false;
    return !Parted(a, b) && !Parted(b, a);
  }

  // Whether a side of `a` has all of `b` beyond it, or nearly so.
  static bool Parted(const Shown& a, const Shown& b) {
    for (std::size_t i = 0; i < 4; ++i) {
      const Vec2 along = a.corners[(i + 1) % 4] - a.corners[i];
      if (glm::length(along) < 1e-3F) continue;
      const Vec2 normal = glm::normalize(Vec2(along.y, -along.x));
      float aLow = std::numeric_limits<float>::max();
      float aHigh = std::numeric_limits<float>::lowest();
      float bLow = aLow;
      float bHigh = aHigh;
      for (std::size_t k = 0; k < 4; ++k) {
        aLow = std::min(aLow, glm::dot(a.corners[k], normal));
        aHigh = std::max(aHigh, glm::dot(a.corners[k], normal));
        bLow = std::min(bLow, glm::dot(b.corners[k], normal));
        bHigh = std::max(bHigh, glm::dot(b.corners[k], normal));
      }
      if (std::min(aHigh, bHigh) - std::max(aLow, bLow) <= kTouchPixels) return true;
    }
    return false;
  }

  static std::string Describe(const Shown& item) {
    std::vector<std::string_view> names;
    for (const Object* object = item.object; object != nullptr && names.size() < kNamedLevels;
         object = object->Parent()) {
      names.insert(names.begin(), object->Name());
    }
    const std::string path = fmt::format("{}", fmt::join(names, "/"));
    switch (item.kind) {
      case Kind::Text: {
        std::string text = item.text;
        std::ranges::replace(text, '\n', ' ');
        return fmt::format("text \"{}\" ({})", text, path);
      }
      case Kind::Icon:
        return fmt::format("icon ({})", path);
      case Kind::Panel:
        return fmt::format("panel ({})", path);
      case Kind::Area:
        return fmt::format("area ({})", path);
      case Kind::Line:
        return fmt::format("line ({})", path);
    }
    return path;
  }

  const Camera& camera;
  Mat4 viewProjection;
  Vec2 viewPixels;
  DrawList drawn;
  std::vector<Shown> shown;
  std::vector<SeenLine> seenLines;
  std::vector<StandInGraphic> standIns;
};

}  // namespace

void SetDesignedOverlaps(std::span<const DesignedOverlap> table) { designed = table; }

void SetUncrossedLines(std::span<const UncrossedLines> table) { uncrossed = table; }

std::vector<std::string> FindOverlaps(const Vec2& viewPixels) {
  Search search(viewPixels);
  search.Collect(Scene::Current().Root(), nullptr);
  return search.Report();
}

std::vector<ShownOnView> FindShown(const Vec2& viewPixels) {
  Search search(viewPixels);
  search.Collect(Scene::Current().Root(), nullptr);
  return search.Items();
}

}  // namespace Corvendale::Engine
