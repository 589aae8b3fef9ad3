#include "hud/indicator/detachable_panel.h"

#include <limits>
#include <optional>

#include "core/logging/logger.h"
#include "engine/animation/easing.h"
#include "engine/scene/scene.h"
#include "engine/widgets/layout.h"
#include "hud/instruments/compass.h"
#include "services/events/drone_events.h"
#include "ui/behaviours/snappable_look_rotator.h"
#include "ui/scene/stage.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

const Logger kLog("DroneIndicatorDetachablePanel");

constexpr float kMaxUnsnappedMetres = 10;
// About a degree between the panel and the HUD.
constexpr float kHudMargin = 0.02F;
constexpr float kClearanceSeconds = 0.25F;
// Nearer than this, a point is not seen.
constexpr float kNearestDepth = 0.05F;

// The element's rectangle as seen from `head`, shifted by `shift` in the world; none if any corner lies behind it.
std::optional<ViewRect> SeenRect(const Object& head, const Object& object, const Vec3& shift = kZero) {
  const auto* element = object.Get<Element>();
  if (element == nullptr || !object.IsActiveInHierarchy()) return std::nullopt;
  const Vec2 half = element->Size() / 2.0F;
  if (half.x <= 0 || half.y <= 0) return std::nullopt;
  ViewRect rect{Vec2(std::numeric_limits<float>::max()), Vec2(std::numeric_limits<float>::lowest())};
  for (const Vec2& corner : {half, -half, Vec2(half.x, -half.y), Vec2(-half.x, half.y)}) {
    const Vec3 seen = head.InverseTransformPoint(object.TransformPoint({corner, 0}) + shift);
    if (seen.z < kNearestDepth) return std::nullopt;
    const Vec2 onView{seen.x / seen.z, seen.y / seen.z};
    rect.min = glm::min(rect.min, onView);
    rect.max = glm::max(rect.max, onView);
  }
  return rect;
}

std::vector<ViewRect> SeenRects(const Object& head, std::span<const Ref<Object>> objects, const Vec3& shift = kZero) {
  std::vector<ViewRect> rects;
  for (const auto& object : objects) {
    if (const auto rect = SeenRect(head, *object, shift)) rects.push_back(*rect);
  }
  return rects;
}

}  // namespace

void DroneIndicatorDetachablePanel::UpdateHeading(float headingDeg) { headingUpdater->UpdateHeadingState(headingDeg); }

void DroneIndicatorDetachablePanel::OnInitialize() {
  for (auto* receiver : Owner().AllInChildren<DetachablePanelEventReceiver>()) receiver->Initialize(*this);
  if (rotator->autoUpdate) {
    kLog.Error("Rotator set to auto update. Auto update must be turned off, since we update it manually.");
  }
  rotator->trackedTransform = Head();
  rotator->snappingTransform = droneIndicator->Owner();

  listeners += rotator->SnapPhaseChanged().Subscribe([this](float phase) { SetSnapPhase(phase); });
  SetSnapPhase(rotator->SnapPhase());
  listeners += rotator->IsSnappedChanged().Subscribe([this](bool isSnapped) { IsSnappedEvent.Send(isSnapped); });
  IsSnappedEvent.Send(rotator->IsSnapped());
  listeners.OnEvent<DronePanelCanDetachEvent>([this](const DronePanelCanDetachEvent& setting) {
    using enum Ui::SnappableLookRotator::ForcedSnapState;
    rotator->SetForcedSnapState(setting.CanDetach ? None : ForceSnapped);
  });
}

void DroneIndicatorDetachablePanel::OnUpdateElement() {
  rotator->UpdateRotator();

  const float toDrone = droneIndicator->CurrentDistanceToUser();
  const float distance = Lerp(std::min(toDrone, kMaxUnsnappedMetres), toDrone, easedPanelPhase);
  distanceAndScalingTransform->SetLocalPosition(kForward * distance);
  distanceAndScalingTransform->SetLocalScale(droneIndicator->GetIndicatorScaleAtDistance(distance) * kPanelScaleFactor);

  const float anchorScale =
      droneIndicator->CurrentBracketSize() / (droneIndicator->CurrentIndicatorScale() * kPanelScaleFactor);
  if (Approximately(anchorScale, bracketAnchorScale)) return;
  bracketAnchorScale = anchorScale;
  BracketAnchorScaleEvent.Send(anchorScale);
}

void DroneIndicatorDetachablePanel::SetSnapPhase(float phase) {
  easedPanelPhase = Eased(Ease::InOutCubic, phase);
  SnapPhaseEvent.Send(phase);
  EasedSnapPhaseEvent.Send(easedPanelPhase);
}

void DroneIndicatorDetachablePanel::ShowFrame(bool whole) {
  for (const auto& bracket : {bracketLeft, bracketRight, bracketBottom}) bracket->SetActive(whole);
  bracketTop->SetActive(true);
}

float DropToClear(std::span<const ViewRect> panels, std::span<const ViewRect> reserved, float margin) {
  float drop = 0;
  for (const ViewRect& panel : panels) {
    for (const ViewRect& area : reserved) {
      const bool beside = panel.max.x + margin <= area.min.x || panel.min.x - margin >= area.max.x;
      const bool above = panel.min.y >= area.max.y;
      if (!beside && !above) drop = std::max(drop, panel.max.y - (area.min.y - margin));
    }
  }
  return drop;
}

void DetachablePanelHudClearance::Start() {
  for (const auto* area : Head().AllInChildren<Ui::HudArea>()) reserved.emplace_back(area->Owner());
}

void DetachablePanelHudClearance::LateUpdate() {
  const Object& head = Head();
  Object& content = *Owner().Parent();
  // Measured where the panel would stand without moving aside.
  const Vec3 applied = Owner().Position() - content.Position();
  const float target = DropToClear(SeenRects(head, wings, -applied), SeenRects(head, reserved), kHudMargin);
  drop = SmoothDamp(drop, target, dropVelocity, kClearanceSeconds, Time::Delta());

  // Straight down as seen from the head, which moves every point at the panel's depth by the same amount in view.
  const float depth = std::max(head.InverseTransformPoint(content.Position()).z, kNearestDepth);
  const Vec3 shift = head.Rotation() * kDown * (drop * depth);
  Owner().SetLocalPosition(content.InverseTransformVector(shift));
}

void DetachablePanelEventReceiver::Initialize(DroneIndicatorDetachablePanel& panel) {
  const auto relay = [this](auto& event, const auto& actions) {
    for (const auto& action : actions) relays += event.Subscribe(action);
  };
  relay(panel.SnapPhaseEvent, sceneEvents.SnapPhaseEvent);
  relay(panel.EasedSnapPhaseEvent, sceneEvents.EasedSnapPhaseEvent);
  relay(panel.IsSnappedEvent, sceneEvents.IsSnappedEvent);
  relay(panel.BracketAnchorScaleEvent, sceneEvents.BracketAnchorScaleEvent);
}

}  // namespace Corvendale::Hud
