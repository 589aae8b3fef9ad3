/*
 * Runs the life that the panel's states share: Initialize subscribes to the service and feeds its
 * present values through the same handlers, derived classes react, and Dispose undoes both. A
 * reaction may ask the panel for another state through TransitionToState, so a state can end while
 * it is still inside Initialize.
 */
#include "panels/authorization/states.h"

namespace Corvendale::Panels {

void AuthorizationPanelState::Initialize(Backend::IAuthService& service, AuthorizationPanel& panel) {
  authService = &service;
  authorizationPanel = panel;
  if (kind == Kind::Operation && service.IsBusy()) {
    kAuthorizationLog.Error("AuthService was unexpectedly busy at the time of entering {}", name);
  }
  subscriptions += service.IsBusyChanged().Subscribe([this](bool isBusy) { OnBusyChanged(isBusy); });
  subscriptions +=
      service.CurrentAuthTokenChanged().Subscribe([this](const auto& token) { ReactToServiceAuthToken(token); });
  subscriptions += service.IsCurrentlyAuthorizedChanged().Subscribe(
      [this](bool isAuthorized) { ReactToServiceIsAuthorizedState(isAuthorized); });

  // With the subscriptions already in place, the present values go in by hand. If one of these
  // calls ends in Dispose, the check below keeps the view hidden and skips InitializeSpecific.
  OnBusyChanged(service.IsBusy());
  ReactToServiceAuthToken(service.CurrentAuthToken());
  ReactToServiceIsAuthorizedState(service.IsCurrentlyAuthorized());
  if (isDisposed) return;
  View().Show();
  InitializeSpecific();
}

void AuthorizationPanelState::Dispose() {
  // The flag is set before any cleanup, so a second call does nothing.
  if (std::exchange(isDisposed, true)) return;
  subscriptions.Clear();
  tasks.Cancel();
  if (kind == Kind::Idle) Views().serviceBusyNotification->SetActive(false);
  View().Hide();
  DisposeSpecific();
}

void AuthorizationPanelState::TransitionToState(Pointer toState, const ResultMessage& resultMessage) const {
  if (authorizationPanel) authorizationPanel->TransitionToState(std::move(toState), this, resultMessage);
}

void AuthorizationPanelState::Link(Ui::IButtonControllable& button, std::function<Pointer()> next) {
  // The factory runs at the click, not here.
  subscriptions += button.OnClicked.Subscribe([this, next = std::move(next)] { TransitionToState(next()); });
}

AuthorizationPanelState::Pointer AuthorizationPanelState::MakeBaseState() const {
  return authService->IsCurrentlyAuthorized() ? MakeAuthorizedBaseState() : MakeUnauthorizedBaseState();
}

void AuthorizationPanelState::OnBusyChanged(bool isBusy) {
  if (kind == Kind::Idle) Views().serviceBusyNotification->SetActive(isBusy);
  ReactToServiceBusyState(isBusy);
}

}  // namespace Corvendale::Panels
