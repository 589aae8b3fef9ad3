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

void HudArea::OnCreated() { group = Owner().Add<AlphaGroup>(); }

void HudArea::LateUpdate() {
  const float target = IsYielding() ? kYieldedAlpha : 1;
  group->alpha = MoveTowards(group->alpha, target, (1 - kYieldedAlpha) * Time::Delta() / kFadeSeconds);
}

}  // namespace Corvendale::Ui
