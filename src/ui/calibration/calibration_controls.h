/*
 * Declares the calibration panel's button logic and the prompt that guides the user through the
 * steps. The manager owns its four buttons and remembers the last anchor statuses and flight
 * state, so that its handlers can tell a change from a repeat. The prompt holds no calibration
 * state, only references to what it shows.
 */
#pragma once

#include "audio/audio_event.h"
#include "engine/scene/object.h"
#include "services/events/calibration_events.h"
#include "services/listeners.h"
#include "ui/buttons/button_controller.h"

namespace Corvendale::Engine {
class Text;
}

namespace Corvendale::Ui {

class StatusIcons;

// Runs the calibration panel's four buttons.
class CalibrationControlsManager : public Engine::Component {
 public:
  Engine::Icon IconWarning{};
  Engine::Icon IconOK{};
  Engine::Icon IconPositionWaiting{};
  Engine::Icon IconHeadingWaiting{};
  Audio::AudioEvent calibrationDoneAudioEvent;
  Engine::Ref<StatusIcons> statusIcons;  // optional: whether the world is calibrated

 private:
  void OnCreated() override;

  void TakeStatus(SubCalibrationStates& held, SubCalibrationStates status);
  void UpdateAnchorButtons();
  // The turn decides only whether the button can be selected; whether it is visible depends on the
  // status alone.
  void UpdateAnchorButton(ButtonController& button, SubCalibrationStates status, Engine::Icon waitingIcon,
                          bool isItsTurn) const;
  void UpdateStateButtons();
  void SendOnClick(ButtonController& button, GenericEnumTarget command);

  ButtonController setDronePosBtn{ButtonTarget::SetInitialDronePositionBtn, false, {"Set Drone Position"}};
  ButtonController setDroneHeadingBtn{ButtonTarget::SetInitialDroneHeadingBtn, false, {"Set Drone Heading"}};
  ButtonController adjustHeadingBtn{ButtonTarget::AdjustWorldHeadingBtn, false, {"Adjust Centering"}};
  ButtonController recalibrationBtn{ButtonTarget::RecalibrationBtn, false, {"Reset Positioning"}};
  // Both statuses start as waiting, so a first report of WaitingCalibration counts as no change.
  SubCalibrationStates positionStatus = SubCalibrationStates::WaitingCalibration;
  SubCalibrationStates headingStatus = SubCalibrationStates::WaitingCalibration;
  // The last flight state received; state buttons are refreshed for telemetry only when it
  // differs.
  bool isCurrentlyFlying = false;
  Listeners listeners;
};

// Tells the user the next step of the calibration.
class CalibrationPrompt : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> panel;
  Engine::Ref<Engine::Text> text;

 private:
  void OnCreated() override;
  void Refresh();

  Listeners listeners;
};

}  // namespace Corvendale::Ui
