#pragma once

#include <string>

#include "services/events/event.h"

// The course of the application: start-up, state and quit.

namespace Corvendale {

ORVANE_ENUM(ApplicationStates, None, Starting, Started, Calibrating, Calibrated);

struct ApplicationStateEvent {
  ApplicationStates State{};
  ORVANE_EVENT(ApplicationStateEvent, State);
};

struct StartupEvent {
  bool IsReady = false;  // false while the start-up panel offers its activities
  ORVANE_EVENT(StartupEvent, IsReady);
};

struct ActivityLaunchedEvent {
  std::string ActivityName;
  ORVANE_EVENT(ActivityLaunchedEvent, ActivityName);
};

// Asks for an orderly end of the program. External: a signal, the closed window or the end of the script.
struct InAppRequestQuitEvent {
  ORVANE_NESTED_ENUM(QuitReason, None, UserInitiated, EulaRejected, External);

  QuitReason Reason{};
  ORVANE_EVENT(InAppRequestQuitEvent, Reason);
  ORVANE_LABELS("QuitReason", Reason);
};

}  // namespace Corvendale
