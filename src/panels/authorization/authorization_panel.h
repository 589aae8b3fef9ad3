#pragma once

#include <memory>

#include "panels/authorization/result_message.h"
#include "panels/authorization/views.h"

namespace Corvendale::Panels {

class AuthorizationPanelState;

// The user's window onto the device's login: a state machine in which each state shows one view.
class AuthorizationPanel : public Engine::Component {
 public:
  struct UI {
    Engine::Ref<AuthorizationInitialView> initialView;
    Engine::Ref<UnauthorizedBaseView> unauthorizedBaseView;
    Engine::Ref<AuthorizeWithCredsInputView> authorizeWithCredsInputView;
    Engine::Ref<AuthorizeWithPinView> authorizeWithPinView;
    Engine::Ref<AuthorizeWithCredsView> authorizeWithCredsView;
    Engine::Ref<AuthorizedBaseView> authorizedBaseView;
    Engine::Ref<RefreshAuthorizationView> refreshAuthorizationView;
    Engine::Ref<DeauthorizeConfirmView> deauthorizeConfirmView;
    Engine::Ref<DeauthorizeView> deauthorizeView;
    Engine::Ref<Engine::Object> serviceBusyNotification;
  };

  UI ui;
  Engine::Ref<AuthorizationPanelResultMessageDisplay> resultMessageDisplay;

  // Refused unless the caller is the current state, which stays alive until its running code has returned.
  void TransitionToState(std::shared_ptr<AuthorizationPanelState> toState, const AuthorizationPanelState* callerState,
                         const ResultMessage& resultMessage);

 private:
  void OnCreated() override;
  void Start() override;
  void OnDestroyed() override;

  std::shared_ptr<AuthorizationPanelState> currentState;
};

}  // namespace Corvendale::Panels
