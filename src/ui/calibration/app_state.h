#pragma once

#include <vector>

#include "engine/scene/object.h"
#include "services/events/application_events.h"
#include "services/events/calibration_events.h"
#include "services/listeners.h"

namespace Corvendale::Ui {

// Follows the calibration of the two world anchors, and publishes the world origin and the application's state.
class AppStateManager : public Engine::Component {
 public:
  float autoDroneHeadingDeg = 0;  // for a configuration that places the drone by itself

 private:
  void Start() override;

  Task<> StartSequence();
  void PlaceAutomatically() const;
  void Recalibrate();
  void UpdateMainState();
  void SetMainState(ApplicationStates state);

  ApplicationStates mainState = ApplicationStates::None;
  SubCalibrationStates dronePositionCalibration = SubCalibrationStates::WaitingCalibration;
  SubCalibrationStates droneHeadingCalibration = SubCalibrationStates::WaitingCalibration;
  Listeners listeners;
};

// Tells the message feed of the application's state.
class AppStateReporter : public Engine::Component {
 private:
  void Start() override;

  Listeners listeners;
};

// Switches objects on or off when the application is, or is not, in one state.
class AppStateReactor : public Engine::Component {
 public:
  ORVANE_NESTED_ENUM(Reaction, None, DisableDirectChildren, EnableDirectChildren, DisableTargets, EnableTargets,
                     DisableAllChildrenRenderers, EnableAllChildrenRenderers, SendMessageHide, SendMessageShow);

  // By default it shows its object's children in that state alone.
  explicit AppStateReactor(ApplicationStates whenNextState = ApplicationStates::None) : whenNextState(whenNextState) {}

  ApplicationStates whenNextState;
  Reaction isTrueThen = Reaction::EnableDirectChildren;
  Reaction isNotTrueThen = Reaction::DisableDirectChildren;
  std::vector<Engine::Ref<Engine::Object>> targets;

 private:
  void Start() override;
  void React(ApplicationStates state);

  Listeners listeners;
};

}  // namespace Corvendale::Ui
