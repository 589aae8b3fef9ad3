#include "ui/behaviours/hud_area.h"

#include "engine/math/scalar.h"
#include "engine/scene/frame.h"
#include "engine/scene/object.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr float kFadeSeconds = 0.25F;

}  // namespace

void HudArea::Yield() {
  yieldFrame = Time::FrameCount();
  everYielded = true;
}

bool HudArea::IsYielding() const { return everYielded && Time::FrameCount() - yieldFrame <= 1; }

void HudArea::KeepInSight(Object& object, bool keep) {
  auto* kept = object.Get<AlphaGroup>();
  (kept != nullptr ? *kept : object.Add<AlphaGroup>()).restores = keep ? Ref<AlphaGroup>(Group()) : Ref<AlphaGroup>();
}

// Builders may keep their content in sight before the column's first notice.
AlphaGroup& HudArea::Group() {
  if (!group) group = Owner().Add<AlphaGroup>();
  return *group;
}

void HudArea::OnCreated() { Group(); }

void HudArea::LateUpdate() {
  const float target = IsYielding() ? kYieldedAlpha : 1;
  AlphaGroup& fade = Group();
  fade.alpha = MoveTowards(fade.alpha, target, (1 - kYieldedAlpha) * Time::Delta() / kFadeSeconds);
}

}  // namespace Corvendale::Ui
