/*
 * Takes the user from the licence through a main panel run by state objects to the launch of an
 * activity, after which the panel hides. OnCreated prepares all of it in an order that later steps
 * depend on; from then on, button clicks and changes of authorization drive it. Each such change
 * recomputes the available activities, and a changed list is stored, tried for the automatic
 * choice and then sent to the subscribers.
 */
#include "panels/startup/startup_panel.h"

#include <algorithm>

#include "backend/auth/auth_interfaces.h"
#include "core/settings/platform.h"
#include "core/settings/user_data.h"
#include "engine/render/camera.h"
#include "links/discovery/peer_discovery.h"
#include "panels/startup/states.h"
#include "services/demo_gate.h"
#include "services/events/application_events.h"
#include "services/events/demo_events.h"
#include "services/services.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

const Logger kLog("StartupPanel");

constexpr float kNearClipMarginMetres = 0.03F;
// A headset takes some frames to report where the head is.
constexpr int kPlacementFrames = PlatformTools::BehavesAs(Platform::Quest) ? 5 : 1;

// Discovery is told to stop before the event goes out, so the receivers of the event run after
// that.
void LaunchDemo() {
  Services::Get<Links::IPeerDiscovery>().Stop();
  Services::Send(DemoModeControlEvent(DemoModeState::DemoOnStop));
}

}  // namespace

void StartupPanel::OnCreated() {
  kLog.Debug("Initializing...");
  // Comes first, since the activities' checks and the first state both use this pointer.
  authService = &Services::Get<Backend::IAuthService>();
  CreateActivities();
  Services::Send(StartupEvent(false));
  // Has to precede OpenMainPanel, whose first state shows one of these views; run later, this loop
  // would hide it again.
  for (StartupPanelView* view : mainPanel->AllInChildren<StartupPanelView>()) {
    view->Initialize();
    view->Hide();
  }

  const UserData settings = UserDataFile::Load();
  autoSelectActivitySetting = settings.AutoSelectActivity.value_or("");
  if (settings.IsEulaAccepted) {
    kLog.Debug("EULA has already been accepted by user. Activating main panel.");
    OpenMainPanel();
  } else {
    kLog.Debug("EULA has not yet been accepted by user. Activating EULA panel.");
    mainPanel->SetActive(false);
    eulaPanel->SetActive(true);
  }

  // The new value is ignored, because the update asks the service itself.
  authorizationChanges =
      authService->IsCurrentlyAuthorizedChanged().Subscribe([this](bool) { UpdateActivityAvailability(); });
  UpdateActivityAvailability();
  // Until the service is initialized no activity counts as available, so the list has to be
  // computed again afterwards.
  if (!authService->IsInitialized()) StartTask(UpdateOnceInitialized());
}

void StartupPanel::CreateActivities() {
  // An activity without an action is launched by the events alone. With the service initialized,
  // an authorized user gets the flight activity and the demo, and others only the flight activity;
  // Training stays out of the list.
  allActivities = {
      {{std::string(kFlightActivityName), Icon::FlightTakeoff}, nullptr, [] { return true; }},
      {{"Training", Icon::School}, nullptr, [] { return false; }},
      {{"Demo", Icon::PlayCircle}, LaunchDemo, [this] { return authService->IsCurrentlyAuthorized(); }},
  };
}

// The name must match exactly. The result points into `allActivities`, so it holds only while that
// vector is left unchanged.
const StartupPanel::Activity* StartupPanel::FindActivity(const std::string& name) const {
  const auto found = std::ranges::find_if(allActivities, [&](const Activity& each) { return each.info.name == name; });
  return found == allActivities.end() ? nullptr : &*found;
}

bool StartupPanel::IsAvailable(const Activity& activity) const {
  return authService->IsInitialized() && activity.evaluateIsAvailableFunction();
}

Task<> StartupPanel::UpdateOnceInitialized() {
  co_await authService->AwaitInitialization();
  UpdateActivityAvailability();
}

void StartupPanel::UpdateActivityAvailability() {
  ActivityList available;
  for (const Activity& activity : allActivities) {
    if (IsAvailable(activity)) available.push_back(activity.info);
  }
  // A login turns a list of one into a list of two and goes on. A repeated report of the same
  // state ends here, without another signal.
  if (available == availableActivities) return;
  availableActivities = std::move(available);
  // Runs before the signal, so a launch may already have hidden the panel when the subscribers
  // hear of the list.
  AutoSelectActivity();
  CurrentlyAvailableActivitiesChanged.Send(availableActivities);
}

void StartupPanel::AutoSelectActivity() {
  if (autoSelectActivitySetting.empty() || hasLaunchedActivity || !isEulaAccepted) return;
  // A known activity that is not available yet is passed over silently, and the next change of the
  // list tries it again.
  const Activity* activity = FindActivity(autoSelectActivitySetting);
  if (activity == nullptr) {
    kLog.Warning("Did not find any activity matching UserData AutoSelectActivity in nameToActivityLookup");
  } else if (IsAvailable(*activity)) {
    kLog.Info("Auto selecting activity '{}'", autoSelectActivitySetting);
    LaunchActivity(autoSelectActivitySetting);
  }
}

void StartupPanel::LaunchActivity(const std::string& activityName) {
  const Activity* activity = FindActivity(activityName);
  if (activity == nullptr) {
    return kLog.Error("LaunchActivity was called but found no Activity with the specified name '{}'", activityName);
  }
  kLog.Info("Launching activity '{}'", activityName);
  // Set before the action and the events, so that an availability update they cause cannot launch
  // a second activity.
  hasLaunchedActivity = true;
  if (activity->launchActivityAction) activity->launchActivityAction();
  Services::Send(ActivityLaunchedEvent(activityName));
  Services::Send(StartupEvent(true));
  Owner().SetActive(false);
}

void StartupPanel::EulaButtonClicked(bool accepted) {
  if (!accepted) {
    kLog.Debug("EULA rejected by user. Requesting quit app.");
    return Services::Send(InAppRequestQuitEvent(InAppRequestQuitEvent::QuitReason::EulaRejected));
  }
  kLog.Debug("User accepted EULA. Switching to main panel.");
  UserDataFile::Update([](UserData& settings) { settings.IsEulaAccepted = true; });
  OpenMainPanel();
  // Earlier attempts were turned down for want of the licence, and an unchanged list would not
  // bring another.
  AutoSelectActivity();
}

void StartupPanel::OpenMainPanel() {
  isEulaAccepted = true;
  eulaPanel->SetActive(false);
  // The state is entered while the main panel is still inactive, so the panel appears with its
  // contents already set.
  TransitionToState(MakeInitialState(*this, *authService));
  mainPanel->SetActive(true);
}

// Without a caller the check is skipped, as when the panel opens or is destroyed. A null `toState`
// just ends the current state.
void StartupPanel::TransitionToState(std::shared_ptr<StartupPanelState> toState, const StartupPanelState* callerState) {
  if (callerState != nullptr && callerState != currentState.get()) {
    return kLog.Error(
        "State transition requested from state which is not the current one. This is not allowed.\n"
        "Info: current state type = {}, transition requesting state type = {}.",
        currentState ? currentState->Name() : "Null", callerState->Name());
  }
  if (toState == currentState) return;
  if (currentState) currentState->Dispose();
  // Must be set before Initialize, since a state that moves on from within it passes the caller
  // check only as the current one.
  currentState = toState;
  // `toState` keeps it alive, should it move on at once.
  if (toState) toState->Initialize();
}

Task<> StartupPanel::PlaceBeforeUser() {
  for (int frame = 0; frame < kPlacementFrames; ++frame) {
    co_await WaitFor(Phase::AfterLateUpdate);
    float& minDistance = radialViewSolver->minDistance;
    // Only ever raises the distance, so repeating it adds nothing up: a near clip of 0.1 gives at
    // least 0.13 each time.
    minDistance = std::max(minDistance, Camera::Main().nearClip + kNearClipMarginMetres);
    SetInitialPanelPosition();
  }
}

// Places the panel midway between the solver's limits, so 0.5 and 0.7 give 0.6. The gaze is
// levelled first, so looking down does not lower the panel; a gaze straight up or down leaves no
// direction, and `kForward` takes its place.
void StartupPanel::SetInitialPanelPosition() {
  const Object& eye = Camera::Main().Owner();
  const Vec3 level = Normalized(WithY(eye.Forward(), 0));
  const float distance = (radialViewSolver->minDistance + radialViewSolver->maxDistance) / 2;
  Owner().SetPosition(eye.Position() + (level == kZero ? kForward : level) * distance +
                      kUp * radialViewSolver->fixedVerticalPosition.value_or(0));
}

}  // namespace Corvendale::Panels
