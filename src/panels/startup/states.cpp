/*
 * Runs the startup panel through three states: waiting for the authorization service, the login
 * pages and the choice of activities. The base class subscribes a new state to changes, replays
 * the current values through its reactions and only then lets it set up its own view. The waiting
 * state leads to one of the other two, which lead to each other by their tabs, and a lost
 * authorization leads back to the login. The states share the panel's widgets, so one has to be
 * disposed of before the next is initialized.
 */
#include "panels/startup/states.h"

#include "backend/auth/auth_interfaces.h"

namespace Corvendale::Panels {

namespace {

// Bears the same name as the panel's own logger, so the messages of both appear together.
const Logger kLog("StartupPanel");

constexpr float kHintDelaySeconds = 2;
constexpr float kHintFadeSeconds = 1;

// Offers the activities, for as long as the device is authorized.
class ActivitiesState final : public StartupPanelState {
 public:
  using StartupPanelState::StartupPanelState;
  std::string_view Name() const override { return "ActivitiesState"; }

 private:
  // Defined further down, because a transition to AuthorizationState needs that class to be
  // complete.
  void InitializeSpecific() override;
  void DisposeSpecific() override { ui.activitiesView->Hide(); }
  void ReactToAuthServiceIsAuthorizedState(bool isAuthorized) override;
  void ReactToAuthServiceIsBusyState(bool isBusy) override {
    ui.activitiesView->authServiceBusyNotification->SetActive(isBusy);
  }
  void ReactToCurrentlyAvailableActivities(const ActivityList& activities) override {
    ui.activitiesView->SetEnabledActivities(activities);
  }
};

// Shows the login pages, and points to the activities after a login.
class AuthorizationState final : public StartupPanelState {
 public:
  using StartupPanelState::StartupPanelState;
  std::string_view Name() const override { return "AuthorizationState"; }

 private:
  void InitializeSpecific() override {
    ui.topBarHeader->Set("Authorization");
    ui.authorizationTabBtn->SetToggledOn();
    ui.activitiesTabBtn->SetToggledOff();
    subscriptions += ui.activitiesTabBtn->OnClicked.Subscribe([this] { TransitionTo<ActivitiesState>(); });
    ui.authorizationView->Show();
    // The base class reports the current authorization once before this runs. The flag keeps that
    // report from counting as a login, so a user who comes back here already authorized gets no
    // hint.
    hasInitializeSpecificRun = true;
  }

  void DisposeSpecific() override {
    ui.authorizationView->HideActivitiesPageNotification();
    ui.authorizationView->Hide();
  }

  void ReactToAuthServiceIsAuthorizedState(bool isAuthorized) override {
    // A login while the page is open makes the hint due, and a lost authorization withdraws it.
    isNotificationDue = isAuthorized && hasInitializeSpecificRun;
    // The hint would point at a tab that cannot be pressed.
    if (!isAuthorized) ui.authorizationView->HideActivitiesPageNotification();
    // The tab depends on both values, so a change of either has to set it anew.
    ReactToAuthServiceIsBusyState(authService.IsBusy());
  }

  void ReactToAuthServiceIsBusyState(bool isBusy) override {
    ui.activitiesTabBtn->SetSelectability(authService.IsCurrentlyAuthorized() && !isBusy);
    // `isBusy` is tested first, so a hint that is due survives the wait. If a login arrives while
    // the service is busy, nothing shows until the busy state ends; the exchange then clears the
    // mark, and the hint appears once.
    if (isBusy || !std::exchange(isNotificationDue, false)) return;
    ui.authorizationView->ShowActivitiesPageNotification(kHintDelaySeconds, kHintFadeSeconds);
  }

  bool hasInitializeSpecificRun = false;
  bool isNotificationDue = false;  // once the service is no longer busy
};

// Keeps both tabs shut until the authorization service has started.
class InitialState final : public StartupPanelState {
 public:
  using StartupPanelState::StartupPanelState;
  std::string_view Name() const override { return "InitialState"; }

 private:
  void InitializeSpecific() override {
    ui.topBarHeader->Set("Initializing");
    SetTabsSelectable(false);
    ui.initialView->Show();
    waiting.Start(MoveOnOnceInitialized());
  }

  void DisposeSpecific() override {
    ui.initialView->Hide();
    // Ends the wait if the panel goes away first, so that the task does not move on from a state
    // already disposed of.
    waiting.Cancel();
    // Opens both tabs, and the next state then sets its own limits. Run after that state's start,
    // this would open the activities tab to a user who is not authorized.
    SetTabsSelectable(true);
  }

  void SetTabsSelectable(bool isSelectable) {
    ui.authorizationTabBtn->SetSelectability(isSelectable);
    ui.activitiesTabBtn->SetSelectability(isSelectable);
  }

  Task<> MoveOnOnceInitialized() {
    try {
      co_await authService.AwaitInitialization();
    } catch (const std::exception& error) {
      // After a failed start the panel stays in this state, with both tabs shut.
      kLog.Error("{} caught exception: {}", Name(), error.what());
      co_return;
    }
    const auto& status = authService.CurrentStatusMessage();
    // Without a status message nothing needs attention. An authorized user goes straight to the
    // activities, unless a message of high importance is waiting; then the login page comes first.
    const bool needsAttention =
        status && status->UserNotificationImportance == Backend::AuthServiceStatusMessage::NotificationImportance::High;
    if (authService.IsCurrentlyAuthorized() && !needsAttention) {
      TransitionTo<ActivitiesState>();
    } else {
      TransitionTo<AuthorizationState>();
    }
  }

  TaskScope waiting;
};

void ActivitiesState::InitializeSpecific() {
  ui.topBarHeader->Set("Activities");
  ui.authorizationTabBtn->SetToggledOff();
  ui.activitiesTabBtn->SetToggledOn();
  subscriptions += ui.authorizationTabBtn->OnClicked.Subscribe([this] { TransitionTo<AuthorizationState>(); });
  // The launch goes to the panel and changes no state here; the panel hides itself instead.
  subscriptions += ui.activitiesView->OnActivityButtonClicked.Subscribe(
      [this](const std::string& name) { startupPanel.LaunchActivity(name); });
  ui.activitiesView->Show();
}

void ActivitiesState::ReactToAuthServiceIsAuthorizedState(bool isAuthorized) {
  // Also runs during Initialize, so entering without authorization leads to the login before this
  // view is ever shown.
  if (!isAuthorized) TransitionTo<AuthorizationState>();
}

}  // namespace

// Subscribes before replaying the current values, so no change falls between the two.
void StartupPanelState::Initialize() {
  subscriptions += authService.IsCurrentlyAuthorizedChanged().Subscribe(
      [this](bool isAuthorized) { ReactToAuthServiceIsAuthorizedState(isAuthorized); });
  subscriptions +=
      authService.IsBusyChanged().Subscribe([this](bool isBusy) { ReactToAuthServiceIsBusyState(isBusy); });
  subscriptions += startupPanel.CurrentlyAvailableActivitiesChanged.Subscribe(
      [this](const ActivityList& activities) { ReactToCurrentlyAvailableActivities(activities); });

  // Each of these may move the panel on to another state.
  ReactToAuthServiceIsAuthorizedState(authService.IsCurrentlyAuthorized());
  // If the first reaction has moved the panel on, this state is already disposed of, and going
  // further would set up its view over that of its successor.
  if (!isDisposed) ReactToAuthServiceIsBusyState(authService.IsBusy());
  if (!isDisposed) ReactToCurrentlyAvailableActivities(startupPanel.CurrentlyAvailableActivitiesInfo());
  if (!isDisposed) InitializeSpecific();
}

void StartupPanelState::Dispose() {
  // Marked before the teardown, so a second call, even one from within it, does nothing.
  if (std::exchange(isDisposed, true)) return;
  // Goes first, so that no reaction reaches a state whose view is being taken down.
  subscriptions.Clear();
  // May run without InitializeSpecific having run, so it has to cope with a view that was never
  // shown.
  DisposeSpecific();
}

// The concrete states are local to this code, so the panel gets its first one here and the states
// create the rest.
std::shared_ptr<StartupPanelState> MakeInitialState(StartupPanel& startupPanel, Backend::IAuthService& authService) {
  return std::make_shared<InitialState>(startupPanel, authService);
}

}  // namespace Corvendale::Panels
