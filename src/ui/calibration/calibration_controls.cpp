/*
 * Shows where the calibration stands and turns button clicks into commands. A click changes
 * nothing here by itself: it sends a GenericEnumEvent, and the buttons change when a status or
 * state event comes back. The two anchor buttons follow the anchor statuses, while the other two
 * follow the application's state, flight and demo mode. The prompt works apart from the buttons
 * and derives its text afresh from the current events.
 */
#include "ui/calibration/calibration_controls.h"

#include "core/records/telemetry_values.h"
#include "engine/text/text.h"
#include "services/events/application_events.h"
#include "services/events/demo_events.h"
#include "ui/behaviours/status_icons.h"

namespace Corvendale::Ui {

using enum SubCalibrationStates;

namespace {

// The order of the tests matters. An anchor being set is not valid yet, so the Calibrating tests
// must come before the validity tests, or the user would be told to start a step that is already
// running. With a valid position and a waiting heading, the first four tests fail and the
// heading's instruction is returned. An empty result means that there is nothing to ask for.
std::string_view NextStep() {
  const StartupEvent& startup = Services::CurrentEventValue<StartupEvent>();
  const SubCalibrationStates position = Services::CurrentEventValue<WorldAnchorPositionStatusEvent>().State;
  const SubCalibrationStates heading = Services::CurrentEventValue<WorldAnchorOrientationStatusEvent>().State;
  // Only a startup that has reported itself as not ready silences the prompt; without a startup
  // value the steps are shown.
  if (startup.HasValue && !startup.IsReady) return {};
  if (position == Calibrating) return "Point at the ground under the drone and hold still";
  if (heading == Calibrating) return "Stand behind the drone, in line with its nose, and hold still";
  if (position != IsValid) return "Look down and to the left to set the drone's position";
  if (heading != IsValid) return "Look down and to the left to set the drone's heading";
  return {};
}

}  // namespace

void CalibrationControlsManager::OnCreated() {
  UpdateAnchorButtons();
  UpdateStateButtons();

  listeners.OnTelemetry<IsFlying>([this](const IsFlying& flying) {
    if (std::exchange(isCurrentlyFlying, flying.Value) != flying.Value) UpdateStateButtons();
  });
  listeners.OnEvent<ApplicationStateEvent>([this](const ApplicationStateEvent& event) {
    UpdateStateButtons();
    // Only two states change the icon; in the others it keeps its last status.
    if (!statusIcons) return;
    if (event.State == ApplicationStates::Calibrating) statusIcons->SetStatus(StatusIcons::Status::Notification);
    if (event.State == ApplicationStates::Calibrated) statusIcons->SetStatus(StatusIcons::Status::Ok);
  });
  listeners.OnEvent<DemoModeControlEvent>([this] { UpdateStateButtons(); });
  listeners.OnEvent<WorldAnchorPositionStatusEvent>(
      [this](const WorldAnchorPositionStatusEvent& status) { TakeStatus(positionStatus, status.State); });
  listeners.OnEvent<WorldAnchorOrientationStatusEvent>(
      [this](const WorldAnchorOrientationStatusEvent& status) { TakeStatus(headingStatus, status.State); });

  SendOnClick(setDronePosBtn, GenericEnumTarget::SetInitialDronePosition);
  SendOnClick(setDroneHeadingBtn, GenericEnumTarget::SetInitialDroneHeading);
  SendOnClick(adjustHeadingBtn, GenericEnumTarget::AdjustWorldHeading);
  SendOnClick(recalibrationBtn, GenericEnumTarget::TriggerPosHeadingRecalibration);
  for (ButtonController* button : {&setDronePosBtn, &setDroneHeadingBtn, &adjustHeadingBtn, &recalibrationBtn}) {
    button->Init();
  }
}

void CalibrationControlsManager::SendOnClick(ButtonController& button, GenericEnumTarget command) {
  listeners += button.OnClicked.Subscribe([command] { Services::Send(GenericEnumEvent(command)); });
}

// The reference is to one of the two status fields. A repeated status returns early, so the sound
// plays once on reaching IsValid. Both buttons are refreshed, since the heading button depends on
// the position button too.
void CalibrationControlsManager::TakeStatus(SubCalibrationStates& held, SubCalibrationStates status) {
  if (std::exchange(held, status) == status) return;
  UpdateAnchorButtons();
  if (status == IsValid) calibrationDoneAudioEvent.Invoke(Owner());
}

// The position button must be updated first, because the heading button's turn is read from its
// new selectability. While the position is waiting, the heading button is visible but cannot be
// selected; once the position is valid, a waiting heading can be.
void CalibrationControlsManager::UpdateAnchorButtons() {
  UpdateAnchorButton(setDronePosBtn, positionStatus, IconPositionWaiting, true);
  UpdateAnchorButton(setDroneHeadingBtn, headingStatus, IconHeadingWaiting, !setDronePosBtn.IsSelectable());
}

void CalibrationControlsManager::UpdateAnchorButton(ButtonController& button, SubCalibrationStates status,
                                                    Engine::Icon waitingIcon, bool isItsTurn) const {
  // While calibrating, the button keeps the icon it had, and the test below hides it.
  if (status != Calibrating)
    button.SetSpriteIcon(status == IsValid ? IconOK : status == Failed ? IconWarning : waitingIcon);
  const bool isOffered = status == WaitingCalibration || status == Failed;
  button.SetVisibility(isOffered).SetSelectability(isOffered && isItsTurn);
}

void CalibrationControlsManager::UpdateStateButtons() {
  const ApplicationStates state = Services::CurrentEventValue<ApplicationStateEvent>().State;
  const bool isDemo = Services::CurrentEventValue<DemoModeControlEvent>().IsDemomode();
  // A drone in flight blocks a reset, except in demo mode. Calibrated and flying outside the demo,
  // the user can adjust the heading but not start over.
  recalibrationBtn.SetSelectability(state != ApplicationStates::Calibrating && (!isCurrentlyFlying || isDemo));
  adjustHeadingBtn.SetSelectability(state == ApplicationStates::Calibrated);
}

void CalibrationPrompt::OnCreated() {
  const auto refresh = [this] { Refresh(); };
  listeners.OnEvent<StartupEvent>(refresh);
  listeners.OnEvent<WorldAnchorPositionStatusEvent>(refresh);
  listeners.OnEvent<WorldAnchorOrientationStatusEvent>(refresh);
}

// The handlers pass no event on, as NextStep looks up the current values itself; whichever event
// arrives, the outcome is the same.
void CalibrationPrompt::Refresh() {
  const std::string_view step = NextStep();
  text->Set(step);
  panel->SetActive(!step.empty());
}

}  // namespace Corvendale::Ui
