#include "hud/indicator/detachable_panel.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>

#include "core/logging/logger.h"
#include "engine/animation/easing.h"
#include "engine/scene/scene.h"
#include "engine/widgets/layout.h"
#include "hud/instruments/compass.h"
#include "services/events/drone_events.h"
#include "ui/behaviours/hud_area.h"
#include "ui/behaviours/snappable_look_rotator.h"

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

// The element's corners as seen from `head`, shifted by `shift` in the world; none if any of them lies behind it.
std::optional<std::array<Vec2, 4>> SeenCorners(const Object& head, const Object& object, const Vec3& shift = kZero) {
  const auto* element = object.Get<Element>();
  if (element == nullptr || !object.IsActiveInHierarchy()) return std::nullopt;
  const Vec2 half = element->Size() / 2.0F;
  if (half.x <= 0 || half.y <= 0) return std::nullopt;
  std::array<Vec2, 4> corners{-half, Vec2(half.x, -half.y), Vec2(-half.x, half.y), half};
  for (Vec2& corner : corners) {
    const Vec3 seen = head.InverseTransformPoint(object.TransformPoint({corner, 0}) + shift);
    if (seen.z < kNearestDepth) return std::nullopt;
    corner = {seen.x / seen.z, seen.y / seen.z};
  }
  return corners;
}

float EdgeAt(const Vec2& bottom, const Vec2& top, float y) {
  return top.y - bottom.y > 0 ? Lerp(bottom.x, top.x, std::clamp((y - bottom.y) / (top.y - bottom.y), 0.0F, 1.0F))
                              : bottom.x;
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

ViewQuad ViewQuad::Lowered(float drop) const {
  const Vec2 down{0, drop};
  return {bottomLeft - down, bottomRight - down, topLeft - down, topRight - down};
}

ViewRect ViewQuad::Within(float bottom, float top) const {
  const float from = std::max(bottom, Bottom());
  const float to = std::min(top, Top());
  return {{std::min(EdgeAt(bottomLeft, topLeft, from), EdgeAt(bottomLeft, topLeft, to)), from},
          {std::max(EdgeAt(bottomRight, topRight, from), EdgeAt(bottomRight, topRight, to)), to}};
}

float DropToClear(const ViewQuad& panel, const ViewRect& area, float margin) {
  const float clearBelow = area.min.y - margin;
  if (panel.Bottom() >= area.max.y || panel.Top() <= clearBelow) return 0;
  const ViewRect beside = panel.Within(clearBelow, area.max.y);
  if (beside.max.x + margin <= area.min.x || beside.min.x - margin >= area.max.x) return 0;
  return panel.Top() - clearBelow;
}

void SeenHudAreas::OnCreated() {
  for (auto* area : Owner().AllInChildren<Ui::HudArea>()) areas.emplace_back(*area);
}

std::span<const SeenHudAreas::Seen> SeenHudAreas::ThisFrame() {
  if (std::exchange(seenInFrame, Time::FrameCount()) == Time::FrameCount()) return seen;
  seen.clear();
  // Fixed to the head, they are rectangles in view.
  for (const auto& area : areas) {
    if (!area) continue;
    if (const auto corners = SeenCorners(Owner(), area->Owner())) {
      seen.emplace_back(area.Get(), ViewRect{(*corners)[0], (*corners)[3]});
    }
  }
  return seen;
}

void DetachablePanelHudClearance::Start() {
  Object& head = Head();
  auto* areas = head.Get<SeenHudAreas>();
  reserved = areas != nullptr ? *areas : head.Add<SeenHudAreas>();
}

void DetachablePanelHudClearance::LateUpdate() {
  const Object& head = Head();
  Object& content = *Owner().Parent();
  // Measured where the panel would stand without moving aside.
  const Vec3 applied = Owner().Position() - content.Position();
  seenWings.clear();
  for (const auto& wing : wings) {
    if (const auto corners = SeenCorners(head, *wing, -applied)) {
      seenWings.push_back({(*corners)[0], (*corners)[1], (*corners)[2], (*corners)[3]});
    }
  }
  const std::span<const SeenHudAreas::Seen> seenAreas =
      reserved ? reserved->ThisFrame() : std::span<const SeenHudAreas::Seen>();

  // A column that can fade yields once the panel has moved by half its height; one that keeps something in sight
  // is cleared, by as much as the panel's whole height.
  float target = 0;
  for (const auto& [area, rect] : seenAreas) {
    const float share = area->KeepsAnythingInSight() ? 1 : 0.5F;
    float mostDrop = std::numeric_limits<float>::max();
    float areaTarget = 0;
    for (const ViewQuad& wing : seenWings) {
      mostDrop = std::min(mostDrop, (wing.Top() - wing.Bottom()) * share);
      areaTarget = std::max(areaTarget, DropToClear(wing, rect, kHudMargin));
    }
    target = std::max(target, std::min(areaTarget, mostDrop));
  }
  drop = SmoothDamp(drop, target, dropVelocity, kClearanceSeconds, Time::Delta());

  for (const auto& [area, rect] : seenAreas) {
    for (const ViewQuad& wing : seenWings) {
      if (DropToClear(wing.Lowered(drop), rect, 0) > 0) area->Yield();
    }
  }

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
