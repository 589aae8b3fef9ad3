#include "hud/indicator/detachable_panel.h"

#include "core/logging/logger.h"
#include "engine/animation/easing.h"
#include "engine/scene/scene.h"
#include "hud/instruments/compass.h"
#include "services/events/drone_events.h"
#include "ui/behaviours/snappable_look_rotator.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

const Logger kLog("DroneIndicatorDetachablePanel");

constexpr float kMaxUnsnappedMetres = 10;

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
