#include "ui/behaviours/hud_area.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ranges>
#include <utility>

#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/scene/clear_area.h"
#include "engine/scene/frame.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/widgets/layout.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr float kFadeSeconds = 0.25F;
// What a column that rises keeps between what it keeps in sight and a panel under it, and between itself and the
// view's top edge, in units of the distance ahead.
constexpr float kRiseMargin = 0.008F;
// How far beside what a column keeps in sight a panel that a turn brings under it begins to raise the column, in the
// same units: the column rises as the panel comes nearer, in step with the turn, and has risen clear by the time the
// panel arrives, rather than leaping up as it does. It comes down in step with the turn that takes the panel away.
constexpr float kRiseApproach = 0.12F;
// The furthest that a column drops for what it keeps in sight to clear the signs in the world under it, in the same
// units, and how much further about it a sign that it has dropped for must stand before it comes back up.
constexpr float kMostDrop = 0.16F;
constexpr float kDropHold = 0.02F;
// How fast it drops and comes back up, in the same units a second.
constexpr float kDropSpeed = 0.8F;
// A panel that lies over a column by no more than this, in the same units, only touches it, and the column does not
// give way to it: about a pixel on a headset's display. Once it has given way to a panel, it keeps so until that panel
// stands further off than kDropHold, so that a column by a panel's edge does not flicker out and in with every small
// turn; another panel that only touches it does not hold it so.
constexpr float kGiveWayTouch = 0.002F;
// A sign that the view sweeps across, as the EFPV view's waypoints as the drone flies and turns, may move again after a
// column has looked at it and before the frame is drawn: the EFPV view follows the drone last of all. A column gives
// way to it as far ahead of it as it moved, as seen, in this many frames, but not to one that leapt further than the
// most lead in a frame, in units of the distance ahead, as when the head is set down elsewhere.
constexpr float kLeadFrames = 2;
constexpr float kMostLead = 0.3F;

std::vector<KeptClearSign*>& KeptClearSigns() {
  static std::vector<KeptClearSign*> signs;
  return signs;
}

std::vector<GivesWayToBelt*>& BeltGivers() {
  static std::vector<GivesWayToBelt*> panels;
  return panels;
}

}  // namespace

namespace {

using SeenCorners = std::array<Vec2, 4>;

// Whether a graphic is drawn at all, however far a group fades it: what has yielded still stands where it is.
bool IsDrawn(const Graphic& graphic) {
  return graphic.IsEnabled() && !graphic.IsDestroyed() && graphic.color.a * graphic.material.color.a > 0;
}

// The corners around the object's outline, in order, as seen from `head`.
std::optional<SeenCorners> SeenOutline(const Object& head, const Object& object, const ClearArea* area,
                                       const Element* element, const Graphic* graphic) {
  if (!object.IsActiveInHierarchy()) return std::nullopt;
  std::array<Vec3, 4> world{};
  if (area != nullptr && area->IsEnabled()) {
    world = area->Corners();
  } else {
    Vec2 size{0};
    Vec2 centre{0};
    if (element != nullptr) {
      size = element->Size();
    } else if (graphic != nullptr && IsDrawn(*graphic)) {
      size = graphic->size;
      centre = graphic->Centre();
    }
    if (size.x <= 0 || size.y <= 0) return std::nullopt;
    const Vec2 low = centre - size / 2.0F;
    const Vec2 high = low + size;
    const std::array<Vec2, 4> corners{low, Vec2(high.x, low.y), high, Vec2(low.x, high.y)};
    for (std::size_t i = 0; i < 4; ++i) world[i] = object.TransformPoint({corners[i], 0});
  }
  SeenCorners seen{};
  for (std::size_t i = 0; i < 4; ++i) {
    const Vec3 point = head.InverseTransformPoint(world[i]);
    if (point.z < kNearestSeenDepth) return std::nullopt;
    seen[i] = Vec2(point) / point.z;
  }
  return seen;
}

std::optional<SeenRect> Around(const std::optional<SeenCorners>& corners) {
  if (!corners) return std::nullopt;
  SeenRect rect;
  for (const Vec2& corner : *corners) {
    rect.min = glm::min(rect.min, corner);
    rect.max = glm::max(rect.max, corner);
  }
  return rect;
}

std::optional<SeenRect> SeenBy(const Object& head, const Object& object, const ClearArea* area, const Element* element,
                               const Graphic* graphic) {
  return Around(SeenOutline(head, object, area, element, graphic));
}

// Whether an outline, in order around it, and `rect` share any point, as seen: no side of either parts them. The box
// around one of the belt's turned panels holds much that the panel does not. With `by`, only where they lie over one
// another by more than that across every side, or, less than nought, come within as much of one another.
bool Meets(const SeenCorners& outline, const SeenRect& rect, float by = 0) {
  const SeenRect around = *Around(outline);
  if (std::min(around.max.x, rect.max.x) - std::max(around.min.x, rect.min.x) <= by ||
      std::min(around.max.y, rect.max.y) - std::max(around.min.y, rect.min.y) <= by) {
    return false;
  }
  const std::array<Vec2, 4> corners{rect.min, Vec2(rect.max.x, rect.min.y), rect.max, Vec2(rect.min.x, rect.max.y)};
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2 along = outline[(i + 1) % outline.size()] - outline[i];
    const float length = glm::length(along);
    if (!(length > 0)) continue;
    const Vec2 normal = Vec2(along.y, -along.x) / length;
    const auto [outlineLow, outlineHigh] = std::ranges::minmax(
        outline | std::views::transform([&](const Vec2& corner) { return glm::dot(corner, normal); }));
    const auto [rectLow, rectHigh] = std::ranges::minmax(
        corners | std::views::transform([&](const Vec2& corner) { return glm::dot(corner, normal); }));
    if (outlineHigh - rectLow <= by || rectHigh - outlineLow <= by) return false;
  }
  return true;
}

// The heights that an outline reaches to between `left` and `right`, as seen; none where it lies wholly beside them.
std::optional<std::pair<float, float>> HeightsBetween(const SeenCorners& outline, float left, float right) {
  float low = std::numeric_limits<float>::max();
  float high = std::numeric_limits<float>::lowest();
  const auto take = [&](float y) {
    low = std::min(low, y);
    high = std::max(high, y);
  };
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2& a = outline[i];
    const Vec2& b = outline[(i + 1) % outline.size()];
    if (a.x >= left && a.x <= right) take(a.y);
    // Where the side crosses either bound.
    for (const float x : {left, right}) {
      if ((a.x - x) * (b.x - x) < 0) take(a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
    }
  }
  if (low > high) return std::nullopt;
  return std::pair{low, high};
}

// How far a column must rise for what it keeps in sight, between `left` and `right` and from `foot` up, to clear an
// outline, as seen: by as much as the outline reaches above the foot there, and beside it by as much less as it stands
// apart, down to nothing at the approach. So a panel that comes sideways raises the column by little at first, and by
// all it must by the time it arrives.
float RiseBeside(const SeenCorners& outline, float left, float right, float foot) {
  const auto nearness = [&](float x) {
    return std::max(0.0F, 1 - std::max({0.0F, left - x, x - right}) / kRiseApproach);
  };
  const std::array<float, 4> bends{left - kRiseApproach, left, right, right + kRiseApproach};
  float most = 0;
  // It is greatest on the outline's sides, along each stretch of which between the bends the nearness changes evenly.
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2& a = outline[i];
    const Vec2& b = outline[(i + 1) % outline.size()];
    // The bends that it crosses, in order from a to b.
    std::array<float, 6> along{0};
    std::size_t count = 1;
    for (const float x : bends) {
      if ((a.x - x) * (b.x - x) < 0) along[count++] = (x - a.x) / (b.x - a.x);
    }
    if (a.x > b.x) std::reverse(along.begin() + 1, along.begin() + static_cast<std::ptrdiff_t>(count));
    along[count++] = 1;
    const auto rise = [&](float t) {
      const Vec2 point = glm::mix(a, b, t);
      return Vec2(point.y - foot, nearness(point.x));
    };
    for (std::size_t j = 0; j + 1 < count; ++j) {
      const Vec2 start = rise(along[j]);
      const Vec2 end = rise(along[j + 1]);
      most = std::max({most, start.x * start.y, end.x * end.y});
      // The product of two even changes may peak between the ends.
      const Vec2 change = end - start;
      if (change.x * change.y < 0) {
        const float s = -(change.x * start.y + change.y * start.x) / (2 * change.x * change.y);
        if (s > 0 && s < 1) most = std::max(most, (start.x + change.x * s) * (start.y + change.y * s));
      }
    }
  }
  return most;
}

// Whether an outline, as seen, meets any of `rects` widened by `margin`.
bool HasUnder(const SeenCorners& outline, std::span<const SeenRect> rects, float margin) {
  return std::ranges::any_of(rects, [&](const SeenRect& rect) {
    return Meets(outline, {rect.min - Vec2(margin), rect.max + Vec2(margin)});
  });
}

// The part of an outline, as seen, that stands above or below `kept` and beside it by a margin, which a drop of what
// a column keeps in sight must clear: one of the belt's panels, turned aside, slants across the view and reaches far
// lower at one end than over the column.
SeenRect Across(const SeenCorners& outline, std::span<const SeenRect> kept) {
  const SeenRect around = *Around(outline);
  float left = std::numeric_limits<float>::max();
  float right = std::numeric_limits<float>::lowest();
  for (const SeenRect& thing : kept) {
    left = std::min(left, thing.min.x - kRiseMargin - kDropHold);
    right = std::max(right, thing.max.x + kRiseMargin + kDropHold);
  }
  const auto heights = HeightsBetween(outline, left, right);
  if (!heights) return around;
  return {{std::max(around.min.x, left), heights->first}, {std::min(around.max.x, right), heights->second}};
}

// How far up the view reaches, as seen from the head; none for a view without perspective.
std::optional<float> ViewTop() {
  const Ref<Camera>& camera = Scene::Current().System<CameraList>().main;
  if (!camera || camera->orthographicHalfHeight) return std::nullopt;
  return std::tan(glm::radians(camera->fieldOfViewDeg) / 2);
}

}  // namespace

std::optional<SeenRect> Seen(const Object& head, const Object& object) {
  if (!object.IsActiveInHierarchy()) return std::nullopt;
  return SeenBy(head, object, object.Get<ClearArea>(), object.Get<Element>(), object.Get<Graphic>());
}

SeenShape::SeenShape(const Object& object)
    : object(&object), area(object.Get<ClearArea>()), element(object.Get<Element>()), graphic(object.Get<Graphic>()) {}

std::optional<SeenRect> SeenShape::From(const Object& head) const {
  return SeenBy(head, *object, area.Get(), element.Get(), graphic.Get());
}

namespace {

// A bound on what a point seen from the head rounds to in one step rather than another, for each unit that the
// coordinates it is reckoned from reach: many times a float's own rounding.
constexpr float kRoundingShare = 1e-5F;

inline float Furthest(const Vec3& v) { return std::max(std::max(std::abs(v.x), std::abs(v.y)), std::abs(v.z)); }

}  // namespace

HeadView::HeadView(const Object& head) {
  const Mat4 fromWorld = glm::inverse(head.LocalToWorld());
  turn = glm::mat3(fromWorld);
  shift = Vec3(fromWorld[3]);
  for (int row = 0; row < 3; ++row) {
    turnSize = std::max(turnSize, std::abs(turn[0][row]) + std::abs(turn[1][row]) + std::abs(turn[2][row]));
  }
  headReach = turnSize * Furthest(head.Position()) + Furthest(shift);
  usable = std::isfinite(turnSize) && std::isfinite(headReach);
}

bool SeenShape::MayMeet(const HeadView& view, std::span<const SeenRect> rects) const {
  // Where From sees nothing, nothing meets it; where it sees a clear area, it is not bounded here.
  if (!object->IsActiveInHierarchy()) return false;
  if (!view.usable || (area && area->IsEnabled())) return true;
  Vec2 size{0};
  Vec2 centre{0};
  if (element) {
    size = element->Size();
  } else if (graphic && IsDrawn(*graphic)) {
    size = graphic->size;
    centre = graphic->Centre();
  }
  if (size.x <= 0 || size.y <= 0) return false;
  const Mat4& toWorld = object->LocalToWorld();
  const Vec3 across = Vec3(toWorld[0]) * (size.x / 2);
  const Vec3 up = Vec3(toWorld[1]) * (size.y / 2);
  const Vec3 middle = Vec3(toWorld[3]) + Vec3(toWorld[0]) * centre.x + Vec3(toWorld[1]) * centre.y;
  const Vec3 seenMiddle = view.turn * middle + view.shift;
  const Vec3 seenAcross = view.turn * across;
  const Vec3 seenUp = view.turn * up;
  SeenRect bound;
  float nearest = std::numeric_limits<float>::max();
  for (const Vec3& corner : {seenMiddle - seenAcross - seenUp, seenMiddle + seenAcross - seenUp,
                             seenMiddle - seenAcross + seenUp, seenMiddle + seenAcross + seenUp}) {
    nearest = std::min(nearest, corner.z);
    const Vec2 seen = Vec2(corner) / corner.z;
    bound.min = glm::min(bound.min, seen);
    bound.max = glm::max(bound.max, seen);
  }
  // How far each corner, reckoned so, may stand from where From reckons it, along each of the head's axes, as each of
  // the two rounds by its own: and so in view, where a corner that stands that much nearer or further moves by its
  // share of where it is seen.
  const float rounds =
      kRoundingShare * (view.turnSize * (Furthest(middle) + Furthest(across) + Furthest(up)) + view.headReach);
  const float off = 2 * rounds;
  // Near the eye, From may find it behind it.
  if (nearest - off < kNearestSeenDepth) return true;
  const float furthest = 1 + std::max(std::max(-bound.min.x, bound.max.x), std::max(-bound.min.y, bound.max.y));
  const float spread = off * furthest / (nearest - off) + kRoundingShare * furthest;
  bound = {bound.min - spread, bound.max + spread};
  return std::ranges::any_of(rects, [&bound](const SeenRect& rect) { return rect.Intersects(bound); });
}

// At once, so that nothing that comes before it, even by a leap, is drawn over it at full opacity for a moment.
void Yielding::Yield() {
  yieldFrame = Time::FrameCount();
  everYielded = true;
  Group().alpha = std::min(Group().alpha, kYieldedAlpha);
}

bool Yielding::IsYielding() const { return everYielded && Time::FrameCount() - yieldFrame <= 1; }

bool Yielding::IsShownButForItsFade() const {
  const Object& object = Owner();
  const Object* parent = object.Parent();
  return object.IsActiveInHierarchy() && (parent == nullptr || Engine::IsShown(*parent));
}

// Builders may keep their content in sight before the first notice.
AlphaGroup& Yielding::Group() {
  if (!group) group = Owner().Add<AlphaGroup>();
  return *group;
}

void Yielding::OnCreated() { Group(); }

void Yielding::LateUpdate() {
  const float target = IsYielding() ? kYieldedAlpha : 1;
  AlphaGroup& fade = Group();
  fade.alpha = MoveTowards(fade.alpha, target, (1 - kYieldedAlpha) * Time::Delta() / kFadeSeconds);
}

void HudArea::KeepInSight(Object& object, bool keep) {
  auto* kept = object.Get<AlphaGroup>();
  (kept != nullptr ? *kept : object.Add<AlphaGroup>()).restores = keep ? Ref<AlphaGroup>(Group()) : Ref<AlphaGroup>();
  std::erase_if(this->kept, [&object](const Ref<Object>& known) { return !known || known.Get() == &object; });
  if (keep) this->kept.emplace_back(object);
}

bool HudArea::KeepsAnythingInSight() const {
  return std::ranges::any_of(kept, [](const Ref<Object>& object) { return object && object->IsActiveInHierarchy(); });
}

bool HudArea::KeepsInSightOver(const Object& head, const SeenRect& rect) const {
  return std::ranges::any_of(kept, [&](const Ref<Object>& object) {
    const auto seen = object ? Seen(head, *object) : std::nullopt;
    return seen && seen->Intersects(rect);
  });
}

void HudArea::SeeKeptAtRest(const Object& head, std::vector<SeenRect>& rects) const {
  rects.clear();
  for (const Ref<Object>& object : kept) {
    if (const auto seen = object ? Seen(head, *object) : std::nullopt) {
      rects.push_back({{seen->min.x, seen->min.y - risen}, {seen->max.x, seen->max.y - risen}});
    }
  }
}

namespace {

// Adds each part that `object` shows, as seen from the head, to `parts`: a panel, text or icon, or a laid-out box with
// nothing drawn on it, counts whole; a row or column that only holds them counts by what it holds, not by the room its
// layout gives it, and a spacer by nothing.
void SeeShownParts(const Object& head, const Object& object, std::vector<SeenRect>& parts) {
  if (!object.IsActiveInHierarchy()) return;
  const auto* graphic = object.Get<Graphic>();
  const auto* area = object.Get<ClearArea>();
  const auto* element = object.Get<Element>();
  const bool drawn = (graphic != nullptr && IsDrawn(*graphic)) || (area != nullptr && area->IsEnabled());
  const bool holds = std::ranges::any_of(object.Children(), [](const Object& child) { return child.IsActiveSelf(); });
  const bool spacer =
      element != nullptr && (element->StretchAlong(0) == Stretch::Eager || element->StretchAlong(1) == Stretch::Eager);
  if (drawn || (!holds && !spacer)) {
    if (const auto seen = Seen(head, object)) parts.push_back(*seen);
    return;
  }
  for (const Object& child : object.Children()) SeeShownParts(head, child, parts);
}

}  // namespace

std::optional<SeenRect> HudArea::SeenFrom(const Object& head) {
  if (!everSeen || seenFrame != Time::FrameCount()) {
    seen = Seen(head, Owner());
    parts.clear();
    SeeShownParts(head, Owner(), parts);
    seenFrame = Time::FrameCount();
    everSeen = true;
  }
  return seen;
}

std::optional<SeenRect> HudArea::SeenWhereDrawn(const Object& head) {
  if (drawnFrame != Time::FrameCount()) {
    drawnFrame = Time::FrameCount();
    everSeen = false;
  }
  return SeenFrom(head);
}

std::span<const SeenRect> HudArea::PartsSeenFrom(const Object& head) {
  SeenFrom(head);
  return parts;
}

void HudArea::Rise(float seen) {
  if (riseFrame != Time::FrameCount()) wanted = 0;
  riseFrame = Time::FrameCount();
  wanted = std::max(wanted, seen);
  // What it keeps in sight stays clear of what it has dropped below.
  if (dropped == 0) RiseTo(wanted);
}

void HudArea::Start() {
  frames += Scene::Current().On(Phase::AfterLateUpdate, [this] {
    if (IsActiveAndEnabled()) {
      DropClearOfSigns();
    } else {
      signs.clear();
      marks.clear();
    }
  });
}

void HudArea::LateUpdate() {
  Yielding::LateUpdate();
  if (risen > 0 && dropped == 0 && Time::FrameCount() - riseFrame > 1) RiseTo(0);
}

void HudArea::DropClearOf(const Object& head, const SeenRect& sign) {
  if (!KeepsAnythingInSight()) return;
  const auto column = SeenFrom(head);
  if (!column) return;
  // Where it stands at rest, and down to as far as it may drop.
  const SeenRect reach{{column->min.x - kDropHold, column->min.y - risen - kMostDrop},
                       {column->max.x + kDropHold, column->max.y - risen + kDropHold}};
  if (reach.Intersects(sign)) signs.push_back(sign);
}

// A drop clear of a sign or a panel under what it keeps in sight comes before a rise clear of one beside it, which
// leaves room for the rise only once it has come back up.
void HudArea::DropClearOfSigns() {
  const float target = DropToClear(Head());
  signs.clear();
  marks.clear();
  if (target == 0 && dropped == 0) return;
  dropped = MoveTowards(dropped, target, kDropSpeed * Time::Delta());
  if (dropped > 0) {
    RiseTo(-dropped);
  } else {
    RiseTo(Time::FrameCount() - riseFrame <= 1 ? wanted : 0);
  }
}

float HudArea::DropToClear(const Object& head) {
  if (signs.empty()) return 0;
  SeeKeptAtRest(head, keptAtRest);
  // Once it has dropped, what it keeps in sight holds a wider margin to the signs.
  const float margin = kRiseMargin + (dropped > 0 ? kDropHold : 0);
  float drop = 0;
  // What clears one sign may come down on another below it.
  for (std::size_t pass = 0; pass <= signs.size(); ++pass) {
    float further = drop;
    for (const SeenRect& sign : signs) {
      for (const SeenRect& thing : keptAtRest) {
        const SeenRect moved{{thing.min.x - margin, thing.min.y - drop - margin},
                             {thing.max.x + margin, thing.max.y - drop + margin}};
        // One that reaches too far down to drop clear of, such as a big map under it, it lies over.
        const float needed = thing.max.y - sign.min.y + kRiseMargin;
        if (needed <= kMostDrop && moved.Intersects(sign)) further = std::max(further, needed);
      }
    }
    if (further == drop) break;
    drop = further;
  }
  if (drop > kMostDrop) return 0;
  // Nor where that brings it onto a drone's brackets or lines.
  for (const SeenRect& thing : keptAtRest) {
    const SeenRect moved{{thing.min.x - kRiseMargin, thing.min.y - drop - kRiseMargin},
                         {thing.max.x + kRiseMargin, thing.max.y - drop + kRiseMargin}};
    if (std::ranges::any_of(marks, [&](const SeenRect& mark) { return moved.Intersects(mark); })) return 0;
  }
  return drop;
}

void HudArea::KeepDropOff(const SeenRect& mark) {
  if (KeepsAnythingInSight()) marks.push_back(mark);
}

// Head-locked, it rises in view by as much for each unit that it rises in its parent.
void HudArea::RiseTo(float seen) {
  if (seen == risen) return;
  Object& column = Owner();
  if (risen == 0) place = column.LocalPosition();
  const Object& head = Head();
  const Object* parent = column.Parent();
  const Vec3 at = head.InverseTransformPoint(column.Position());
  const float perUnit = parent != nullptr ? head.InverseTransformVector(parent->TransformVector(kUp)).y / at.z : 1;
  if (at.z < kNearestSeenDepth || perUnit <= 0) return;
  risen = seen;
  column.SetLocalPosition(place + kUp * (seen / perUnit));
  // A column drops in the frame's late work, after the signs and lines behind it have looked at where it stood, and by
  // as much more in a frame as the frame is longer. They look again before it is drawn, from where it now stands.
  everSeen = false;
}

std::span<GivesWayToBelt* const> GivesWayToBelt::All() { return BeltGivers(); }

void GivesWayToBelt::OnCreated() {
  Yielding::OnCreated();
  BeltGivers().push_back(this);
}

void GivesWayToBelt::OnDestroyed() { std::erase(BeltGivers(), this); }

// Its content is built with it, before anything looks at it.
SeenShape& GivesWayToBelt::Shape() {
  if (!shape) shape.emplace(Owner());
  return *shape;
}

std::optional<SeenRect> GivesWayToBelt::SeenFrom(const Object& head) { return Shape().From(head); }

bool GivesWayToBelt::MayMeet(const HeadView& view, std::span<const SeenRect> rects) {
  return Shape().MayMeet(view, rects);
}

void HudClearance::Join(Object& panel) {
  std::erase_if(panels, [](const Ref<Object>& listed) { return !listed; });
  panels.emplace_back(panel);
  // Each area's last yield was kept by the panel's place in the list, and the panels are seen again.
  gaveWay.clear();
  seenFrame = 0;
  ++joined;
}

void HudClearance::Start() {
  for (auto* area : Head().AllInChildren<HudArea>()) areas.emplace_back(*area);
  if (worldGivesWay) {
    frames += Scene::Current().On(Phase::AfterLateUpdate, [this] {
      if (IsActiveAndEnabled()) YieldWorldPanels();
    });
  }
}

void HudClearance::SeePanels() {
  const Object& head = Head();
  // The belt's panels move and change in the frame's updates; between its late update and the end of all of them,
  // mostly nothing has.
  const auto lookedFrom = [](const Ref<Object>& panel) {
    if (!panel) return SeenFrom{};
    const auto* element = panel->Get<Element>();
    return SeenFrom{panel->TransformVersion(), panel->IsActiveInHierarchy(),
                    element != nullptr ? element->Size() : Vec2(0)};
  };
  if (seenFrame == Time::FrameCount() && seenHead == head.TransformVersion() &&
      std::ranges::equal(panels, seenFrom, {}, lookedFrom)) {
    return;
  }
  seenFrame = Time::FrameCount();
  seenHead = head.TransformVersion();
  seenFrom.clear();
  for (const Ref<Object>& panel : panels) seenFrom.push_back(lookedFrom(panel));
  seen.clear();
  outlines.clear();
  outlinePanel.clear();
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const Ref<Object>& panel = panels[i];
    if (!panel) continue;
    const auto outline =
        SeenOutline(head, *panel, panel->Get<ClearArea>(), panel->Get<Element>(), panel->Get<Graphic>());
    if (!outline) continue;
    outlines.push_back(*outline);
    outlinePanel.push_back(i);
    seen.push_back(*Around(outline));
  }
}

void HudClearance::LateUpdate() {
  const Object& head = Head();
  SeePanels();
  if (seen.empty()) return;
  const auto meets = [this](const SeenRect& rect) {
    return std::ranges::any_of(seen, [&](const SeenRect& panel) { return panel.Intersects(rect); });
  };
  // Kept by the panels' places in the list, which a panel added to it moves on.
  if (gaveWay.size() != areas.size() * panels.size()) gaveWay.assign(areas.size() * panels.size(), 0);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const Ref<HudArea>& area = areas[i];
    if (!area) continue;
    const auto rect = area->SeenFrom(head);
    if (!rect) continue;
    bool behind = false;
    const std::span<const SeenRect> shown = area->PartsSeenFrom(head);
    for (std::size_t j = 0; j < outlines.size(); ++j) {
      std::uint64_t& last = gaveWay[i * panels.size() + outlinePanel[j]];
      const bool held = last != 0 && Time::FrameCount() + 1 - last <= 1;
      if (std::ranges::any_of(shown, [&](const SeenRect& part) {
            return Meets(outlines[j], part, held ? -kDropHold : kGiveWayTouch);
          })) {
        last = Time::FrameCount() + 1;
        behind = true;
      }
    }
    if (behind) area->Yield();
    if (!area->KeepsAnythingInSight()) continue;
    // A panel that nears what it keeps in sight may already raise it.
    area->SeeKeptAtRest(head, kept);
    SeenRect near;
    for (const SeenRect& thing : kept) {
      near.min = glm::min(near.min, thing.min - Vec2(kRiseApproach + 2 * kRiseMargin));
      near.max = glm::max(near.max, thing.max + Vec2(kRiseApproach + 2 * kRiseMargin));
    }
    if (!behind && !meets(near)) continue;
    if (const float rise = RiseToClear(*area, *rect); rise > 0) area->Rise(rise);
  }
}

void HudClearance::YieldWorldPanels() {
  SeePanels();
  if (seen.empty()) return;
  const Object& head = Head();
  // Most stand well clear of the belt, which a look at their outline in one step tells.
  const HeadView view(head);
  for (GivesWayToBelt* panel : GivesWayToBelt::All()) {
    if (!panel->MayMeet(view, seen)) continue;
    const auto rect = panel->SeenFrom(head);
    if (rect && std::ranges::any_of(outlines, [&](const SeenCorners& before) { return Meets(before, *rect); })) {
      panel->Yield();
    }
  }
}

float HudClearance::RiseToClear(HudArea& area, const SeenRect& rect) {
  const std::optional<float> top = ViewTop();
  if (!top) return 0;
  const float room = *top - kRiseMargin - (rect.max.y - area.Risen());
  constexpr float margin = kRiseMargin;
  float rise = 0;
  for (const auto& outline : outlines) {
    float needed = 0;
    for (const SeenRect& thing : kept) {
      const float left = thing.min.x - margin;
      const float right = thing.max.x + margin;
      // None for one that stands wholly above it.
      const auto heights = HeightsBetween(outline, left - kRiseApproach, right + kRiseApproach);
      if (heights && heights->first < thing.max.y + margin) {
        needed = std::max(needed, RiseBeside(outline, left, right, thing.min.y - margin));
      }
    }
    // One that it cannot clear, such as a big map, it does not rise for. What it keeps in sight may drop clear of one
    // under it instead, as a big map's row of controls at the top of the view; it does not drop for a big map either.
    // Once dropped, it drops clear of the others under it too rather than rise into them from below: the row's
    // buttons, turned aside, slant across the view, and it has dropped clear of the first one.
    if (needed <= room && area.Risen() >= 0) {
      rise = std::max(rise, needed);
    } else if (HasUnder(outline, kept, kRiseMargin + (area.Risen() < 0 ? kDropHold : 0))) {
      area.DropClearOf(Head(), Across(outline, kept));
    }
  }
  return rise;
}

void FixedSign::Start() {
  for (auto* area : Head().AllInChildren<HudArea>()) areas.emplace_back(*area);
  // After the frame's layouts, which are queued before anything in the scene starts.
  frames += Scene::Current().On(Phase::BeforeRender, [this] {
    if (IsActiveAndEnabled()) LookWhereDrawn();
  });
}

void FixedSign::LateUpdate() {
  const Object& head = Head();
  // Its content is built with it, before anything looks at it.
  if (!shape) shape.emplace(Owner());
  const auto rect = shape->From(head);
  if (rect) {
    SeenRect ahead = *rect;
    if (lastSeen) {
      const Vec2 moved = glm::abs((rect->min + rect->max - lastSeen->min - lastSeen->max) / 2.0F);
      if (moved.x <= kMostLead && moved.y <= kMostLead)
        ahead = {rect->min - moved * kLeadFrames, rect->max + moved * kLeadFrames};
    }
    for (const Ref<HudArea>& area : areas) {
      if (!area) continue;
      area->DropClearOf(head, *rect);
      const auto column = area->SeenFrom(head);
      if (!column || !column->Intersects(ahead)) continue;
      area->Yield();
      if (area->KeepsInSightOver(head, ahead)) Yield();
    }
  }
  lastSeen = rect;
  Yielding::LateUpdate();
}

void FixedSign::LookWhereDrawn() {
  if (!shape) return;
  const Object& head = Head();
  const auto rect = shape->From(head);
  if (!rect) return;
  for (const Ref<HudArea>& area : areas) {
    if (!area || !area->IsActiveAndEnabled()) continue;
    const auto column = area->SeenWhereDrawn(head);
    if (!column || !column->Intersects(*rect)) continue;
    area->Yield();
    if (area->KeepsInSightOver(head, *rect)) Yield();
  }
}

namespace {

// The part of the segment from `a` to `b` that passes through `rect`, as seen, and the box around it: none where it
// passes beside it. A long segment that crosses the view aslant, as one from behind the eye does, passes beside much
// that the box around it holds.
std::optional<SeenRect> PartWithin(const Vec2& a, const Vec2& b, const SeenRect& rect) {
  const Vec2 along = b - a;
  float low = 0;
  float high = 1;
  for (int axis = 0; axis < 2; ++axis) {
    if (along[axis] == 0) {
      if (!(a[axis] > rect.min[axis] && a[axis] < rect.max[axis])) return std::nullopt;
      continue;
    }
    const float enter = (rect.min[axis] - a[axis]) / along[axis];
    const float leave = (rect.max[axis] - a[axis]) / along[axis];
    low = std::max(low, std::min(enter, leave));
    high = std::min(high, std::max(enter, leave));
    if (!(low < high)) return std::nullopt;
  }
  const Vec2 from = a + along * low;
  const Vec2 to = a + along * high;
  return SeenRect{glm::min(from, to), glm::max(from, to)};
}

// Whether any point that `toWorld` takes from between `low` and `high`, seen from the head one by one as a line's
// points are, may lie in any of `columns`: false only where surely none does, and none lies behind the eye. The box's
// corners are seen in one step, with a bound on what that rounds differently.
bool BoxMayMeet(const Object& head, const Mat4& toWorld, const Vec3& low, const Vec3& high,
                std::span<const std::pair<HudArea*, SeenRect>> columns) {
  if (!head.ScalesEvenly()) return true;
  const Vec3 scale = head.WorldScale();
  const float least = std::min({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
  if (!(least > 0)) return true;
  const float own = std::max(Furthest(low), Furthest(high));
  const Vec3 middle = (low + high) / 2.0F;
  const Vec3 half = (high - low) / 2.0F + kRoundingShare * own;
  const glm::mat3 turn(toWorld);
  float turnSize = 0;
  for (int row = 0; row < 3; ++row) {
    turnSize = std::max(turnSize, std::abs(turn[0][row]) + std::abs(turn[1][row]) + std::abs(turn[2][row]));
  }
  // The head undoes a turn, which stretches no coordinate by more than the root of three, and its scale.
  const float reach = turnSize * own + Furthest(Vec3(toWorld[3])) + Furthest(head.Position());
  const float rounds = kRoundingShare * std::sqrt(3.0F) / least * reach;
  const float off = 2 * rounds;
  const Vec3 seenMiddle = head.InverseTransformPoint(Vec3(toWorld * Vec4(middle, 1)));
  const std::array<Vec3, 3> seenHalf{head.InverseTransformVector(turn[0] * half.x),
                                     head.InverseTransformVector(turn[1] * half.y),
                                     head.InverseTransformVector(turn[2] * half.z)};
  SeenRect bound;
  float nearest = std::numeric_limits<float>::max();
  for (unsigned corner = 0; corner < 8; ++corner) {
    Vec3 point = seenMiddle;
    for (unsigned axis = 0; axis < 3; ++axis) point += ((corner >> axis) & 1U) != 0 ? seenHalf[axis] : -seenHalf[axis];
    nearest = std::min(nearest, point.z);
    const Vec2 seen = Vec2(point) / point.z;
    bound.min = glm::min(bound.min, seen);
    bound.max = glm::max(bound.max, seen);
  }
  // Near the eye, a point may be found behind it.
  if (!std::isfinite(rounds) || !(nearest - off >= kNearestSeenDepth)) return true;
  const float furthest = 1 + std::max(std::max(-bound.min.x, bound.max.x), std::max(-bound.min.y, bound.max.y));
  if (!std::isfinite(furthest)) return true;
  const float spread = off * furthest / (nearest - off) + kRoundingShare * furthest;
  bound = {bound.min - spread, bound.max + spread};
  return std::ranges::any_of(columns, [&bound](const auto& column) { return column.second.Intersects(bound); });
}

}  // namespace

void HudYieldsToLine::Start() {
  line = Owner().Get<LineRenderer>();
  for (auto* area : Head().AllInChildren<HudArea>()) areas.emplace_back(*area);
  // After the frame's layouts, which are queued before anything in the scene starts, and after whatever rebuilds the
  // line's points before it is drawn, as a mission's route does.
  frames += Scene::Current().On(Phase::BeforeRender, [this] {
    if (IsActiveAndEnabled()) Look(false);
  });
}

void HudYieldsToLine::LateUpdate() { Look(true); }

void HudYieldsToLine::Look(bool late) {
  const bool marks = late;
  // A line not looked at this frame tells nothing of how far it moves by the next.
  const auto lookAway = [&] {
    if (marks) lastMiddle.reset();
  };
  if (!line || !line->IsShown()) return lookAway();
  const Object& head = Head();
  columns.clear();
  for (const Ref<HudArea>& area : areas) {
    if (!area || (!late && !area->IsActiveAndEnabled())) continue;
    if (const auto rect = late ? area->SeenFrom(head) : area->SeenWhereDrawn(head))
      columns.emplace_back(area.Get(), *rect);
  }
  if (columns.empty()) return lookAway();
  const Mat4& toWorld = Owner().LocalToWorld();
  const std::span<const Vec3> points(line->points);
  // Each strip, placed where it says, as the line draws it; or the whole line as one.
  const std::size_t strips = std::max<std::size_t>(1, line->strips.size());
  // Most lines stand well clear of every column, which a look at the box around their points tells.
  Vec3 low(std::numeric_limits<float>::max());
  Vec3 high(std::numeric_limits<float>::lowest());
  std::size_t first = 0;
  for (std::size_t strip = 0; strip < strips; ++strip) {
    const LineStrip placed = line->strips.empty() ? LineStrip{} : line->strips[strip];
    const std::size_t end =
        line->strips.empty() ? points.size() : std::clamp<std::size_t>(placed.end, first, points.size());
    // Of a strip with a segment at all.
    for (std::size_t i = first; i < end && first + 1 < end; ++i) {
      const Vec3 own = placed.position + points[i] * placed.scale;
      low = glm::min(low, own);
      high = glm::max(high, own);
    }
    first = end;
  }
  if (low.x > high.x) return lookAway();
  // As a sign does, it has a column give way as far ahead of it as the view swept it in a frame: the EFPV view's route
  // moves again after the column has looked at it. Its points' middle tells how far.
  Vec2 lead(0);
  if (marks) {
    const Vec3 middle = (low + high) / 2.0F;
    const Vec3 fromHead = head.InverseTransformPoint(line->worldSpace ? middle : Vec3(toWorld * Vec4(middle, 1)));
    const std::optional<Vec2> seenMiddle =
        fromHead.z < kNearestSeenDepth ? std::nullopt : std::optional<Vec2>(Vec2(fromHead) / fromHead.z);
    if (seenMiddle && lastMiddle) {
      const Vec2 moved = glm::abs(*seenMiddle - *lastMiddle);
      if (moved.x <= kMostLead && moved.y <= kMostLead) lead = moved * kLeadFrames;
    }
    lastMiddle = seenMiddle;
    for (auto& [area, column] : columns) column = {column.min - lead, column.max + lead};
  }
  if (!BoxMayMeet(head, line->worldSpace ? Mat4(1) : toWorld, low, high, columns)) return;
  // As InverseTransformPoint reckons them, with what it looks up for each point looked up once, for a head that only
  // turns and moves.
  const Vec3 headAt = head.Position();
  const Quat headTurn = Inverse(head.Rotation());
  const bool turnsOnly = head.ScalesEvenly() && head.WorldScale() == kOne;
  first = 0;
  for (std::size_t strip = 0; strip < strips; ++strip) {
    const LineStrip placed = line->strips.empty() ? LineStrip{} : line->strips[strip];
    const std::size_t end =
        line->strips.empty() ? points.size() : std::clamp<std::size_t>(placed.end, first, points.size());
    const auto fromHead = [&](const Vec3& point) {
      const Vec3 own = placed.position + point * placed.scale;
      const Vec3 world = line->worldSpace ? own : Vec3(toWorld * Vec4(own, 1));
      return turnsOnly ? headTurn * (world - headAt) : head.InverseTransformPoint(world);
    };
    // Each point is reckoned once, as the end of one segment and the start of the next. A segment that reaches behind
    // the eye is drawn as far as it comes before it, as the route that the EFPV view's drone flies along is, from the
    // waypoint behind to the one ahead: it is seen from there.
    Vec3 from{0};
    for (std::size_t i = first; i < end; ++i) {
      const Vec3 to = fromHead(points[i]);
      if (i > first && (from.z >= kNearestSeenDepth || to.z >= kNearestSeenDepth)) {
        const auto ahead = [](const Vec3& point, const Vec3& other) {
          return point.z >= kNearestSeenDepth
                     ? point
                     : glm::mix(point, other, (kNearestSeenDepth - point.z) / (other.z - point.z));
        };
        const Vec3 start = ahead(from, to);
        const Vec3 stop = ahead(to, from);
        const Vec2 a = Vec2(start) / start.z;
        const Vec2 b = Vec2(stop) / stop.z;
        for (const auto& [area, column] : columns) {
          if (!PartWithin(a, b, column)) continue;
          area->Yield();
          // What it keeps in sight may drop no further than this about where it stands.
          const SeenRect atRest{column.min + lead, column.max - lead};
          constexpr Vec2 kDropReach(kMostDrop + kDropHold + kRiseMargin);
          if (!marks || !PartWithin(a, b, atRest)) continue;
          if (const auto near = PartWithin(a, b, {atRest.min - kDropReach, atRest.max + kDropReach})) {
            area->KeepDropOff(*near);
          }
        }
      }
      from = to;
    }
    first = end;
  }
}

std::span<KeptClearSign* const> KeptClearSign::All() { return KeptClearSigns(); }

void KeptClearSign::OnCreated() { KeptClearSigns().push_back(this); }

void KeptClearSign::OnDestroyed() { std::erase(KeptClearSigns(), this); }

}  // namespace Corvendale::Ui
