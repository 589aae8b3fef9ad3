/*
 * Runs the belt's lock button, holds the belt while the head is near its middle, and decides when
 * it is hidden. A press only sends a LockButtonControlEvent; the handler for that event redraws
 * the button, so presses and events from elsewhere take the same path. Visibility is worked out
 * afresh from the current values of several events, so the order in which they arrive does not
 * matter.
 */
#include "ui/belt/belt_controls.h"

#include "engine/scene/scene.h"
#include "services/events/application_events.h"
#include "services/events/calibration_events.h"
#include "services/events/panel_events.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

// In the order of the texts given to beltGuiLockToggleBtn: 0 is Lock, 1 is Unlock.
enum LockLabel { kLockLabel, kUnlockLabel };

template <class StatusEvent>
bool IsBeingPlaced() {
  return Services::CurrentEventValue<StatusEvent>().State == SubCalibrationStates::Calibrating;
}

}  // namespace

void ToggleFollowing::OnCreated() {
  listeners.OnEvent<LockButtonControlEvent>([this](const LockButtonControlEvent& event) { Show(event); });
  listeners += beltGuiLockToggleBtn.OnClicked.Subscribe(
      [this] { Services::Send(LockButtonControlEvent(beltGuiLockToggleBtn.SwitchToggle())); });
  beltGuiLockToggleBtn.Init();
  // Sent after subscribing, so that the first state goes through Show as well.
  Services::Send(LockButtonControlEvent(beltGuiLockToggleBtn.IsToggled()));
}

void ToggleFollowing::Show(const LockButtonControlEvent& event) {
  // A marker event leaves isFollowing as it is, and is ignored while the user has the belt locked,
  // so it cannot make the button show a following belt.
  if (event.IsGrabbingMarker && !isFollowing) return;
  if (!event.IsGrabbingMarker) isFollowing = event.Following;
  // The text names what a press will do and the icon how things stand, so a following belt pairs
  // Lock with iconUnlocked.
  beltGuiLockToggleBtn.SetToggle(event.Following)
      .SetText(event.Following ? kLockLabel : kUnlockLabel)
      .SetSpriteIcon(event.Following ? iconUnlocked : iconLocked);
}

void LockedButtonController::OnCreated() { start = {Owner().LocalPosition(), Owner().LocalRotation()}; }

void LockedButtonController::OnEnabled() {
  Owner().SetLocalPosition(start.position);
  Owner().SetLocalRotation(kIdentity);
}

void LockedButtonController::Update() {
  // Height is left out, so only the level distance to the middle counts.
  const bool isClose = Length(WithY(Head().Position() - beltCenterPivot->Position(), 0)) < proximityDist;
  beltGuiLimitedorbiter->computeOnly = isClose;
  if (!isClose) return;
  Owner().SetLocalPosition(start.position);
  Owner().SetLocalRotation(start.rotation);
}

// Else a belt that is hidden while it is held would be left behind.
void LockedButtonController::OnDisabled() {
  if (beltGuiLimitedorbiter) beltGuiLimitedorbiter->computeOnly = false;
}

void BeltGuiManager::OnCreated() {
  const auto update = [this] { UpdateBeltGuiVisibility(); };
  listeners.OnEvent<StartupEvent>(update);
  listeners.OnEvent<WorldAnchorPositionStatusEvent>(update);
  listeners.OnEvent<WorldAnchorOrientationStatusEvent>(update);
  listeners.OnEvent<AdjustingHeadingEvent>(update);
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(UIComponentVisibilityTarget::BigMapMode),
      [this](const UIComponentVisibilityEvent& event) { BigMapToggleVisibility(!event.IsVisible); });
}

void BeltGuiManager::UpdateBeltGuiVisibility() {
  const StartupEvent& startup = Services::CurrentEventValue<StartupEvent>();
  // The belt is not hidden for start-up while no StartupEvent has a value.
  const bool isHidden = (startup.HasValue && !startup.IsReady) || IsBeingPlaced<WorldAnchorPositionStatusEvent>() ||
                        IsBeingPlaced<WorldAnchorOrientationStatusEvent>() ||
                        Services::CurrentEventValue<AdjustingHeadingEvent>().Adjusting;
  beltGuiGroup->SetActive(!isHidden);
}

void BeltGuiManager::BigMapToggleVisibility(bool isVisible) {
  diagTelePanel->SetActive(isVisible);
  devTools->SetActive(isVisible);
}

}  // namespace Corvendale::Ui
