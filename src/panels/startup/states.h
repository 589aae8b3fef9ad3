#pragma once

#include <memory>
#include <string_view>

#include "panels/startup/startup_panel.h"

namespace Corvendale::Panels {

// One page's behaviour, from its Initialize to its Dispose. It follows the login and the available activities.
class StartupPanelState : public std::enable_shared_from_this<StartupPanelState> {
 public:
  StartupPanelState(StartupPanel& startupPanel, Backend::IAuthService& authService)
      : startupPanel(startupPanel), ui(startupPanel.ui), authService(authService) {}
  virtual ~StartupPanelState() = default;

  virtual std::string_view Name() const = 0;
  void Initialize();
  void Dispose();

 protected:
  // The last thing that a callback may do: the state is gone when this returns.
  template <class State>
  void TransitionTo() {
    const auto self = shared_from_this();
    startupPanel.TransitionToState(std::make_shared<State>(startupPanel, authService), this);
  }

  StartupPanel& startupPanel;
  StartupPanel::UI& ui;
  Backend::IAuthService& authService;
  Subscriptions subscriptions;  // until Dispose

 private:
  virtual void InitializeSpecific() = 0;
  virtual void DisposeSpecific() = 0;
  virtual void ReactToAuthServiceIsAuthorizedState(bool /*isAuthorized*/) {}
  virtual void ReactToAuthServiceIsBusyState(bool /*isBusy*/) {}
  virtual void ReactToCurrentlyAvailableActivities(const ActivityList& /*activities*/) {}

  bool isDisposed = false;
};

// The state that waits for the authorization service, and then leads to the login or to the activities.
std::shared_ptr<StartupPanelState> MakeInitialState(StartupPanel& startupPanel, Backend::IAuthService& authService);

}  // namespace Corvendale::Panels
