#include "ui/behaviours/hud_area.h"

#include <algorithm>

#include "engine/math/scalar.h"
#include "engine/scene/clear_area.h"
#include "engine/scene/frame.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/widgets/layout.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr float kFadeSeconds = 0.25F;
// Nearer to the eye than this, in metres, a corner is taken for one behind it.
constexpr float kNearestDepth = 0.05F;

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

std::optional<SeenRect> SeenBy(const Object& head, const Object& object, const ClearArea* area, const Element* element,
                               const Graphic* graphic) {
  if (!object.IsActiveInHierarchy()) return std::nullopt;
  if (area != nullptr && area->IsEnabled()) {
    SeenRect rect;
    for (const Vec3& corner : area->Corners()) {
      const Vec3 seen = head.InverseTransformPoint(corner);
      if (seen.z < kNearestDepth) return std::nullopt;
      rect.min = glm::min(rect.min, Vec2(seen) / seen.z);
      rect.max = glm::max(rect.max, Vec2(seen) / seen.z);
    }
    return rect;
  }
  Vec2 size{0};
  Vec2 centre{0};
  if (element != nullptr) {
    size = element->Size();
  } else if (graphic != nullptr && graphic->IsShown()) {
    size = graphic->size;
    centre = graphic->Centre();
  }
  if (size.x <= 0 || size.y <= 0) return std::nullopt;
  const Vec2 low = centre - size / 2.0F;
  SeenRect rect;
  for (const Vec2& corner : {low, low + size, Vec2(low.x, low.y + size.y), Vec2(low.x + size.x, low.y)}) {
    const Vec3 seen = head.InverseTransformPoint(object.TransformPoint({corner, 0}));
    if (seen.z < kNearestDepth) return std::nullopt;
    rect.min = glm::min(rect.min, Vec2(seen) / seen.z);
    rect.max = glm::max(rect.max, Vec2(seen) / seen.z);
  }
  return rect;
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

// At once, so that nothing that comes before it, even by a leap, is drawn over it at full opacity for a moment.
void Yielding::Yield() {
  yieldFrame = Time::FrameCount();
  everYielded = true;
  Group().alpha = std::min(Group().alpha, kYieldedAlpha);
}

bool Yielding::IsYielding() const { return everYielded && Time::FrameCount() - yieldFrame <= 1; }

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

std::optional<SeenRect> HudArea::SeenFrom(const Object& head) {
  if (!everSeen || seenFrame != Time::FrameCount()) {
    seen = Seen(head, Owner());
    seenFrame = Time::FrameCount();
    everSeen = true;
  }
  return seen;
}

std::span<GivesWayToBelt* const> GivesWayToBelt::All() { return BeltGivers(); }

void GivesWayToBelt::OnCreated() {
  Yielding::OnCreated();
  BeltGivers().push_back(this);
}

void GivesWayToBelt::OnDestroyed() { std::erase(BeltGivers(), this); }

std::optional<SeenRect> GivesWayToBelt::SeenFrom(const Object& head) {
  // Its content is built with it, before anything looks at it.
  if (!shape) shape.emplace(Owner());
  return shape->From(head);
}

void HudClearance::Start() {
  for (auto* area : Head().AllInChildren<HudArea>()) areas.emplace_back(*area);
}

void HudClearance::LateUpdate() {
  const Object& head = Head();
  seen.clear();
  for (const Ref<Object>& panel : panels) {
    if (!panel) continue;
    if (const auto rect = Seen(head, *panel)) seen.push_back(*rect);
  }
  if (seen.empty()) return;
  for (const Ref<HudArea>& area : areas) {
    if (!area) continue;
    const auto rect = area->SeenFrom(head);
    if (rect && std::ranges::any_of(seen, [&](const SeenRect& panel) { return panel.Intersects(*rect); })) {
      area->Yield();
    }
  }
  if (!worldGivesWay) return;
  for (GivesWayToBelt* panel : GivesWayToBelt::All()) {
    const auto rect = panel->SeenFrom(head);
    if (rect && std::ranges::any_of(seen, [&](const SeenRect& before) { return before.Intersects(*rect); })) {
      panel->Yield();
    }
  }
}

std::span<KeptClearSign* const> KeptClearSign::All() { return KeptClearSigns(); }

void KeptClearSign::OnCreated() { KeptClearSigns().push_back(this); }

void KeptClearSign::OnDestroyed() { std::erase(KeptClearSigns(), this); }

}  // namespace Corvendale::Ui
