#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/widgets/solvers.h"
#include "panels/startup/views.h"

namespace Corvendale::Backend {
class IAuthService;
}

namespace Corvendale::Panels {

class StartupPanelState;

// What the user meets first: the licence, then the login and the choice of an activity. It hides once one is launched.
class StartupPanel : public Engine::Component {
 public:
  // The main panel's widgets.
  struct UI {
    Engine::Ref<Engine::Text> topBarHeader;
    std::unique_ptr<Ui::IToggleButtonControllable> authorizationTabBtn;
    std::unique_ptr<Ui::IToggleButtonControllable> activitiesTabBtn;
    Engine::Ref<InitialView> initialView;
    Engine::Ref<AuthorizationView> authorizationView;
    Engine::Ref<ActivitiesView> activitiesView;
  };

  Engine::Ref<Engine::Object> mainPanel;
  Engine::Ref<Engine::Object> eulaPanel;
  UI ui;
  Engine::Ref<Engine::RadialView> radialViewSolver;

  const ActivityList& CurrentlyAvailableActivitiesInfo() const { return availableActivities; }
  Signal<const ActivityList&> CurrentlyAvailableActivitiesChanged;

  // A state names itself as the caller, and is refused unless it is the current one.
  void TransitionToState(std::shared_ptr<StartupPanelState> toState, const StartupPanelState* callerState = nullptr);
  void UpdateActivityAvailability();
  // Whether it is available or not.
  void LaunchActivity(const std::string& activityName);
  void EulaButtonClicked(bool accepted);
  void SetInitialPanelPosition();

 private:
  struct Activity {
    ActivityInfo info;
    std::function<void()> launchActivityAction;
    std::function<bool()> evaluateIsAvailableFunction;
  };

  void OnCreated() override;
  void Start() override { StartTask(PlaceBeforeUser()); }
  void OnDestroyed() override { TransitionToState(nullptr); }

  void CreateActivities();
  const Activity* FindActivity(const std::string& name) const;
  bool IsAvailable(const Activity& activity) const;
  void OpenMainPanel();
  void AutoSelectActivity();
  Task<> UpdateOnceInitialized();
  Task<> PlaceBeforeUser();

  Backend::IAuthService* authService = nullptr;
  std::shared_ptr<StartupPanelState> currentState;
  std::vector<Activity> allActivities;
  ActivityList availableActivities;
  std::string autoSelectActivitySetting;
  bool isEulaAccepted = false;
  bool hasLaunchedActivity = false;
  Subscription authorizationChanges;
};

}  // namespace Corvendale::Panels
