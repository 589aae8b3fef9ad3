/*
 * Runs the login panel as a state machine with one current state. Creation hides the views and the
 * busy notice, and Start enters the initial state. From then on, states ask for their own
 * replacement and hand over a message on how they ended.
 */
#include "panels/authorization/authorization_panel.h"

#include "core/async/dispatcher.h"
#include "panels/authorization/states.h"
#include "services/services.h"

namespace Corvendale::Panels {

// Before Start, which a panel that is shown late in a frame gets only in the next one.
void AuthorizationPanel::OnCreated() {
  resultMessageDisplay->Initialize();
  for (const auto* view : Owner().AllInChildren<AuthorizationPanelView>()) view->Hide();
  ui.serviceBusyNotification->SetActive(false);
}

void AuthorizationPanel::Start() {
  kAuthorizationLog.Debug("Initializing...");
  TransitionToState(MakeInitialState(), nullptr, {});
}

void AuthorizationPanel::OnDestroyed() {
  if (currentState) currentState->Dispose();
  if (resultMessageDisplay) resultMessageDisplay->Dispose();
}

void AuthorizationPanel::TransitionToState(std::shared_ptr<AuthorizationPanelState> toState,
                                           const AuthorizationPanelState* callerState,
                                           const ResultMessage& resultMessage) {
  // Null, as passed by Start, skips this check.
  if (callerState != nullptr && callerState != currentState.get()) {
    return kAuthorizationLog.Error(
        "State transition requested from state which is not the current one. This is not allowed.\n"
        "Info: current state type = {}, transition requesting state type = {}.",
        currentState ? currentState->Name() : "Null", callerState->Name());
  }
  // Comes before the comparison, so a state can show a message without being entered again.
  resultMessageDisplay->ShowResultMessage(resultMessage);
  if (toState == currentState) return;

  if (currentState) {
    currentState->Dispose();
    Dispatcher::Post([keptUntilNextFrame = currentState] {});
  }
  // Set before Initialize, so a state that moves on while initializing already counts as the
  // current one.
  currentState = std::move(toState);
  if (currentState) currentState->Initialize(Services::Get<Backend::IAuthService>(), *this);
}

}  // namespace Corvendale::Panels
