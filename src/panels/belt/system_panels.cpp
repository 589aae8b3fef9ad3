/*
 * Wires application-level controls to the event bus: quitting, lighting, the room mesh, the
 * life-size buildings and the video debug interval. The mesh, building and debug buttons send an
 * event on a click and also listen for that event, so a change sent from elsewhere shows on them
 * too. The lighting menu instead drives its buttons from its own isOpen flag.
 */
#include "panels/belt/system_panels.h"

#include "core/logging/engine_log.h"
#include "core/settings/version.h"
#include "services/events/application_events.h"
#include "services/events/calibration_events.h"
#include "services/events/video_events.h"

namespace Corvendale::Panels {

namespace {

constexpr ButtonTarget kContrastButton = ButtonTarget::UIEffectContrastBtn;
constexpr int kIntervalOff = 0;
constexpr int kIntervalOn = 1;

// Targets other than night and bright give NormalMode, even the contrast button, which
// OnUIEffectSelected therefore keeps away from here.
UIEffectType ModeOf(ButtonTarget target) {
  if (target == ButtonTarget::UIEffectNightBtn) return UIEffectType::NightMode;
  return target == ButtonTarget::UIEffectBrightBtn ? UIEffectType::SunnyMode : UIEffectType::NormalMode;
}

}  // namespace

void AppInfoText::Start() { textField->Set(fmt::format("Orvane, version {}", Version())); }

void ApplicationExitButtonManager::Start() {
  OnVisibility(VisibilityTarget::CancelQuitPanel,
               [this](bool isVisible) { quitAppQuess.SetSelectability(!isVisible); });
  OnClick(quitAppQuess, [this] { SetAsking(true); });
  OnClick(quitAppConfirm,
          [] { Services::Send(InAppRequestQuitEvent(InAppRequestQuitEvent::QuitReason::UserInitiated)); });
  OnClick(quitAppCancel, [this] { SetAsking(false); });
  for (Ui::ButtonController* button : {&quitAppQuess, &quitAppCancel, &quitAppConfirm}) button->Init();
  SetAsking(false);
}

void ApplicationExitButtonManager::SetAsking(bool isAsking) {
  SendVisibility(VisibilityTarget::CancelQuitPanel, isAsking);
  quitAppQuess.SetVisibility(!isAsking);
}

void UIEffectModeManager::Start() {
  for (const ButtonTarget target : buttonTargets) {
    buttonControllers.emplace_back(target, true, true, Ui::ButtonController::Labels{""});
    OnClick(target, [this, target] { OnUIEffectSelected(target); });
  }
  SetOpen(false);
}

void UIEffectModeManager::OnUIEffectSelected(ButtonTarget target) {
  // While the menu is closed, a click only opens it. While it is open, a mode button applies its
  // mode and closes it, and the contrast button closes it with the mode unchanged.
  if (isOpen && target != kContrastButton) ApplyMode(target);
  SetOpen(!isOpen);
}

void UIEffectModeManager::ApplyMode(ButtonTarget target) {
  Services::Send(UIEffectEvent(ModeOf(target)));
  const auto icon = icons.find(ModeOf(target));
  // The mode has already been sent, so a missing icon costs only the new picture on the contrast
  // button.
  if (icon == icons.end()) {
    return EngineLog::Error(
        fmt::format("Error: {}: Icon for contrast mode {} missing", Owner().Name(), EnumName(target)));
  }
  Services::Send(ButtonSpriteIconEvent(kContrastButton, icon->second));
}

void UIEffectModeManager::SetOpen(bool value) {
  isOpen = value;
  // The contrast button stays on in both states, or the closed menu would leave nothing to open it
  // with.
  for (Ui::ButtonController& button : buttonControllers) button.SetToggle(isOpen || button.Target() == kContrastButton);
  SendVisibility(VisibilityTarget::LightingModeSettings, isOpen);
}

void DevelopmentPanelManager::OnCreated() {
  using enum SpatialMeshDisplayOption;
  OnFirstOrigin([this] { buildingVisibilityBtn.Selectable(); });
  listeners.OnEvent<SpatialMeshEvent>([this](const SpatialMeshEvent& event) {
    if (event.VisibilityOption != Occlusion) spatialMeshHomeBtn.SetToggle(event.VisibilityOption == Visible);
  });
  LinkToggle(buildingVisibilityBtn, VisibilityTarget::WorldSizeBuildings);
  OnClick(spatialMeshHomeBtn, [this] {
    const bool show = spatialMeshHomeBtn.SwitchToggle();
    Services::Send(SpatialMeshEvent(show ? Visible : None, show));
  });
  spatialMeshHomeBtn.Init();
  buildingVisibilityBtn.Init();
}

void VideoDebugManager::Start() {
  listeners.OnEvent<VideoDebugIntervalEvent>([this](const VideoDebugIntervalEvent& event) {
    // Other intervals are ignored because the interval is also the label's index: 0 shows "On"
    // untoggled, 1 shows "Off" toggled.
    if (event.Interval != kIntervalOff && event.Interval != kIntervalOn) return;
    videoDebugIntervalOff.SetToggle(event.Interval == kIntervalOn).SetText(event.Interval);
  });
  OnClick(videoDebugIntervalOff, [this] {
    Services::Send(VideoDebugIntervalEvent(videoDebugIntervalOff.IsToggled() ? kIntervalOff : kIntervalOn));
  });
  videoDebugIntervalOff.Init();
  // Sent last, when the listener that sets the button's label and toggle is already subscribed.
  Services::Send(VideoDebugIntervalEvent(kIntervalOff));
}

}  // namespace Corvendale::Panels
