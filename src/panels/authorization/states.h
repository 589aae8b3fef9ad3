#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend/auth/auth_interfaces.h"
#include "core/logging/logger.h"
#include "panels/authorization/authorization_panel.h"

namespace Corvendale::Panels {

inline const Logger kAuthorizationLog("AuthorizationPanel");

// One state of the authorization panel, used once. It follows the service from Initialize until Dispose.
class AuthorizationPanelState {
 public:
  // An idle state waits for the user and shows when the service is busy; an operation state needs it free.
  enum class Kind { Waiting, Idle, Operation };

  AuthorizationPanelState(std::string_view name, Kind kind) : name(name), kind(kind) {}
  virtual ~AuthorizationPanelState() = default;

  std::string_view Name() const { return name; }
  // A state that finds the service in another state than it is meant for hands over at once, unseen.
  void Initialize(Backend::IAuthService& service, AuthorizationPanel& panel);
  void Dispose();

 protected:
  using Pointer = std::shared_ptr<AuthorizationPanelState>;

  const AuthorizationPanel::UI& Views() const { return authorizationPanel->ui; }
  void TransitionToState(Pointer toState, const ResultMessage& resultMessage = {}) const;
  // Each click leads to the state that `next` makes.
  void Link(Ui::IButtonControllable& button, std::function<Pointer()> next);
  // The authorized state or the unauthorized one, as the service stands.
  Pointer MakeBaseState() const;

  Backend::IAuthService* authService = nullptr;
  // Both end at Dispose.
  Subscriptions subscriptions;
  TaskScope tasks;

 private:
  virtual const AuthorizationPanelView& View() const = 0;
  // Its view has just been shown, or hidden.
  virtual void InitializeSpecific() = 0;
  virtual void DisposeSpecific() {}
  virtual void ReactToServiceBusyState(bool /*isBusy*/) {}
  virtual void ReactToServiceAuthToken(const std::optional<Backend::AuthToken>& /*authToken*/) {}
  virtual void ReactToServiceIsAuthorizedState(bool /*isAuthorized*/) {}

  void OnBusyChanged(bool isBusy);

  const std::string_view name;
  const Kind kind;
  Engine::Ref<AuthorizationPanel> authorizationPanel;
  bool isDisposed = false;
};

// In idle_states.cpp.
std::shared_ptr<AuthorizationPanelState> MakeInitialState();
std::shared_ptr<AuthorizationPanelState> MakeUnauthorizedBaseState();
std::shared_ptr<AuthorizationPanelState> MakeAuthorizeWithCredsInputState(bool autoSelectUsernameField);
std::shared_ptr<AuthorizationPanelState> MakeAuthorizedBaseState();

// In operation_states.cpp.
std::shared_ptr<AuthorizationPanelState> MakeAuthorizeWithCredsState(std::string username, std::string password);
std::shared_ptr<AuthorizationPanelState> MakeAuthorizeWithPinState();
std::shared_ptr<AuthorizationPanelState> MakeRefreshAuthorizationState();
std::shared_ptr<AuthorizationPanelState> MakeDeauthorizeState();

}  // namespace Corvendale::Panels
