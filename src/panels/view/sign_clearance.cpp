#include "panels/view/sign_clearance.h"

#include <algorithm>

#include "engine/math/vector.h"
#include "engine/scene/frame.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

// About half a degree.
constexpr float kMargin = 0.01F;
constexpr float kStepSeconds = 0.25F;

}  // namespace

void SignClearance::Start() {
  for (auto* area : Head().AllInChildren<Ui::HudArea>()) areas.emplace_back(*area);
}

void SignClearance::LateUpdate() {
  const Object& head = Head();
  const auto seen = held ? Ui::Seen(head, *held) : std::nullopt;
  if (seen) {
    // Where it would stand without stepping aside.
    const Hud::ViewRect own{seen->min - move, seen->max - move};
    // Only what lies within reach can stand in the way, however many signs a long mission has.
    const Vec2 around(reach + kMargin);
    const Ui::SeenRect near{own.min - around, own.max + around};
    taken.clear();
    const auto take = [&](const Object& object) {
      if (const auto rect = Ui::Seen(head, object); rect && rect->Intersects(near)) {
        taken.push_back(*rect);
      }
    };
    for (const Ui::KeptClearSign* sign : Ui::KeptClearSign::All()) take(sign->Owner());
    for (const auto& area : areas) {
      if (area) take(area->Owner());
    }
    const auto withinReach = [this](const Vec2& step) { return glm::length(step) <= reach; };
    target = Hud::MoveToClear({&own, 1}, taken, kMargin, target, withinReach);
  } else {
    target = {};
  }
  move = Vec2(SmoothDamp(Vec3(move, 0), Vec3(target, 0), moveVelocity, kStepSeconds, Time::Delta()));

  // As seen from the head, which moves every point at this depth by the same amount in view.
  const Object& base = *Owner().Parent();
  const float depth = std::max(head.InverseTransformPoint(base.Position()).z, Ui::kNearestSeenDepth);
  Owner().SetLocalPosition(base.InverseTransformVector(head.Rotation() * (Vec3(move, 0) * depth)));
}

}  // namespace Corvendale::Panels
