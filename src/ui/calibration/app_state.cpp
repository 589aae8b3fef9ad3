/*
 * Runs the application's calibration state from the state of two anchors, position and heading.
 * Requests to set an anchor are answered with a status event, which AppStateManager hears itself
 * and uses to work out the main state. Each main state goes out as an ApplicationStateEvent.
 * AppStateReporter turns some of these into status messages, and AppStateReactor switches objects
 * on or off by them.
 */
#include "ui/calibration/app_state.h"

#include "core/logging/engine_log.h"
#include "core/settings/app_config.h"
#include "services/events/demo_events.h"
#include "services/events/status_events.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr float kAutoDroneDistanceMetres = 5;

// The origin goes first, so that all who follow it have moved before the application counts as calibrated.
template <class StatusEvent, class OriginEvent>
void AnswerRequest(AnchorState request, const OriginEvent& origin) {
  switch (request) {
    case AnchorState::Reset:
      return Services::Send(StatusEvent(SubCalibrationStates::WaitingCalibration));
    case AnchorState::Setting:
      return Services::Send(StatusEvent(SubCalibrationStates::Calibrating));
    case AnchorState::Set:
      Services::Send(origin);
      return Services::Send(StatusEvent(SubCalibrationStates::IsValid));
    case AnchorState::None:
      return;
  }
}

void ResetAnchors() {
  Services::Send(WorldAnchorPositionSetEvent(AnchorState::Reset));
  Services::Send(WorldAnchorOrientationSetEvent(AnchorState::Reset));
}

void Report(std::string message, WarningType level) {
  Services::Send(StatusMessageEvent(StatusMessageID::AppStatus, std::move(message), static_cast<int>(level)));
}

}  // namespace

// All listeners are in place before the start sequence runs, because the sequence sends anchor
// requests that this same object has to answer.
void AppStateManager::Start() {
  listeners.OnEvent<WorldAnchorPositionStatusEvent>([this](const WorldAnchorPositionStatusEvent& status) {
    dronePositionCalibration = status.State;
    UpdateMainState();
  });
  listeners.OnEvent<WorldAnchorOrientationStatusEvent>([this](const WorldAnchorOrientationStatusEvent& status) {
    droneHeadingCalibration = status.State;
    UpdateMainState();
  });
  listeners.OnEvent<WorldAnchorPositionSetEvent>([](const WorldAnchorPositionSetEvent& request) {
    AnswerRequest<WorldAnchorPositionStatusEvent>(request.State, WorldOriginPositionEvent(request.Position));
  });
  listeners.OnEvent<WorldAnchorOrientationSetEvent>([](const WorldAnchorOrientationSetEvent& request) {
    AnswerRequest<WorldAnchorOrientationStatusEvent>(request.State,
                                                     WorldOriginHeadingEvent(static_cast<float>(request.Orientation)));
  });
  listeners.OnEvent<GenericEnumEvent>(GenericEnumEvent::When(GenericEnumTarget::TriggerPosHeadingRecalibration),
                                      [this] { Recalibrate(); });
  StartRoutine(StartSequence());
}

Task<> AppStateManager::StartSequence() {
  // Waits a frame, so that components starting in the same frame as this one can subscribe before
  // the first state is sent.
  co_await NextFrame();
  SetMainState(ApplicationStates::Starting);
  SetMainState(ApplicationStates::Started);
  SetMainState(ApplicationStates::Calibrating);
  ResetAnchors();
  if (Services::Get<AppConfig>().autoSetInitialHeadingAndPosition) PlaceAutomatically();
}

void AppStateManager::PlaceAutomatically() const {
  // Straight ahead on the floor: with a floor level of -1.2 the position is (0, -1.2, 5).
  const Vec3 position{0, Services::CurrentEventValue<FloorLevelEvent>().Level, kAutoDroneDistanceMetres};
  // Each anchor passes through Setting before it gets its value, as in a calibration by hand. The
  // position alone does not complete the calibration; the heading, sent last, does.
  Services::Send(WorldAnchorPositionSetEvent(AnchorState::Setting));
  Services::Send(WorldAnchorPositionSetEvent(position));
  Services::Send(WorldAnchorOrientationSetEvent(AnchorState::Setting));
  Services::Send(WorldAnchorOrientationSetEvent(autoDroneHeadingDeg));
}

void AppStateManager::Recalibrate() {
  Services::Send(DemoAnimationPlayEvent(false));
  // Has to be set here, since resetting alone would not leave Calibrated: a reset anchor reports
  // WaitingCalibration, and UpdateMainState leaves Calibrated only on Calibrating.
  SetMainState(ApplicationStates::Calibrating);
  ResetAnchors();
}

// Both anchors must be valid to enter Calibrated, but one that is being calibrated is enough to
// leave it. If only the position is set anew, Setting leads to Calibrating, and Set leads straight
// back to Calibrated, because the heading has stayed valid.
void AppStateManager::UpdateMainState() {
  using enum SubCalibrationStates;
  if (mainState != ApplicationStates::Calibrated) {
    if (dronePositionCalibration == IsValid && droneHeadingCalibration == IsValid) {
      SetMainState(ApplicationStates::Calibrated);
    }
  } else if (dronePositionCalibration == Calibrating || droneHeadingCalibration == Calibrating) {
    SetMainState(ApplicationStates::Calibrating);
  }
}

void AppStateManager::SetMainState(ApplicationStates state) {
  // Stored before it is sent, so that a listener that answers with an anchor request has it judged
  // against the new state.
  mainState = state;
  Services::Send(ApplicationStateEvent(state));
}

void AppStateReporter::Start() {
  listeners.OnEvent<ApplicationStateEvent>([](const ApplicationStateEvent& event) {
    switch (event.State) {
      case ApplicationStates::Started:
        return Report("Application state is Started", WarningType::Low);
      case ApplicationStates::Calibrating:
        return Report("Application state is Calibrating", WarningType::Medium);
      case ApplicationStates::Calibrated:
        return Report("Application state is Calibrated. Ready for operations.", WarningType::Low);
      // The remaining states, such as Starting, give no message.
      default:
        return;
    }
  });
}

void AppStateReactor::Start() {
  // Puts the objects into a defined state before any event is handled. With whenNextState
  // Calibrated, isTrueThen EnableTargets and isNotTrueThen DisableTargets, the targets are off
  // from the start, go on at Calibrated and off again at Calibrating.
  React(ApplicationStates::None);
  listeners.OnEvent<ApplicationStateEvent>([this](const ApplicationStateEvent& event) { React(event.State); });
}

void AppStateReactor::React(ApplicationStates state) {
  // Runs on every state event, so isNotTrueThen is applied again for each state that does not
  // match, not just on leaving the matching one.
  const Reaction reaction = state == whenNextState ? isTrueThen : isNotTrueThen;
  switch (reaction) {
    case Reaction::None:
      return;
    case Reaction::DisableDirectChildren:
    case Reaction::EnableDirectChildren:
      return Owner().ForEachChild(
          [reaction](Object& child) { child.SetActive(reaction == Reaction::EnableDirectChildren); });
    case Reaction::DisableTargets:
    case Reaction::EnableTargets:
      for (const Ref<Object>& target : targets) {
        // Empty entries are skipped, and the other targets are still switched.
        if (target) target->SetActive(reaction == Reaction::EnableTargets);
      }
      return;
    default:
      return EngineLog::Warning(fmt::format("No reaction added for {}", EnumName(reaction)));
  }
}

}  // namespace Corvendale::Ui
