/*
 * Wires the belt's buttons to the application's events and keeps their labels, icons and
 * selectability in step with them. A click mostly just sends an event, and the button's look is
 * changed by the listener that receives it, so a change sent from elsewhere shows in the same way.
 * Start connects the listeners first and then lets InitButtonControllers announce the starting
 * values. The detach and auto-select choices go to the user data file, while the Wi-Fi launch and
 * the eye tracking check run as tasks of their own.
 */
#include "panels/belt/dev_panel.h"

#include <array>
#include <stdexcept>

#include "core/async/completion.h"
#include "core/settings/platform.h"
#include "core/settings/user_data.h"
#include "services/demo_gate.h"
#include "services/events/airspace_events.h"
#include "services/events/application_events.h"
#include "services/events/calibration_events.h"
#include "services/events/drone_events.h"
#include "services/events/video_events.h"
#include "services/events/view_events.h"
#include "telemetry/providers/mission_provider.h"

namespace Corvendale::Panels {

namespace {

const Logger kLog("DevPanelManager");

// The values of these enums are positions in the text lists given to the buttons in the header, so
// the two must keep the same order. For example, kDisableLabel is 2 and picks the third airspace
// text, "Disable".
enum DemoLabel { kPlayLabel, kStopLabel };
enum AirspaceLabel { kLoadLabel, kLoadingLabel, kDisableLabel };
enum EyeTrackingLabel { kErrorLabel, kCalibrateLabel, kOkLabel };
enum WiFiLabel { kSettingsLabel, kLaunchingLabel };
enum WaypointLabel { kNoWaypointsLabel, kToggleLabel };

constexpr float kWarningOff = HazardWarningDistanceSettingEvent::kOff;
constexpr float kNearWarningMetres = 25;
constexpr float kFarWarningMetres = 50;
constexpr double kEyeTrackingCheckSeconds = 1;

struct GimbalControl {
  GimbalAdjustmentType type;
  ButtonTarget increase;
  ButtonTarget decrease;
};

// The click handlers in ConnectViewControls keep references to these entries, which works because
// the array has static storage and outlives them.
constexpr std::array<GimbalControl, 3> kGimbalControls{{
    {GimbalAdjustmentType::Pitch, ButtonTarget::GimbalAdjustmentPitchInc, ButtonTarget::GimbalAdjustmentPitchDec},
    {GimbalAdjustmentType::Yaw, ButtonTarget::GimbalAdjustmentYawInc, ButtonTarget::GimbalAdjustmentYawDec},
    {GimbalAdjustmentType::FOV, ButtonTarget::GimbalAdjustmentFOVInc, ButtonTarget::GimbalAdjustmentFOVDec},
}};

void EnterVirtualView(ViewMode mode) {
  Services::Send(ViewModeChangeEvent(mode));
  Services::Send(VirtualHandsVisibilityEvent(true));
}

// Linux has no one settings screen that a program could open.
void LaunchWiFiSettings() { throw std::runtime_error("This platform has no Wi-Fi settings screen"); }

}  // namespace

// The listeners must be in place before InitButtonControllers runs at the end, since it sends
// events that this class handles itself. The airspace event with false, for instance, sets the
// "Load" label and makes the visibility button unselectable.
void DevPanelManager::Start() {
  ConnectDemo();
  ConnectHandlebar();
  ConnectAirspaces();
  ConnectWarningDistance();
  ConnectDronePanel();
  ConnectAutoSelect();
  ConnectViewControls();
  listeners.OnEvent<UIComponentStatusEvent>(
      UIComponentStatusEvent::When(UIComponentStateTarget::EyeTracking),
      [this](const UIComponentStatusEvent& event) { ShowEyeTracking(event.State); });
  OnClick(wifiSettingsBtn, [this] { OnWiFiClicked(); });
  LinkToggle(missionWaypointBtn, VisibilityTarget::MissionWaypoints);
  listeners += Services::Get<Telemetry::IMissionProvider>().OnMission(
      [this](const Mission& mission) { OnMissionChange(mission); });
  InitButtonControllers();
}

void DevPanelManager::InitButtonControllers() {
  for (Button* button :
       {&warningOffBtn, &warning25Btn, &warning50Btn, &demoModePlayToggleBtn, &airSpacesToggleBtn,
        &airSpacesActiveVisibilityBtn, &dronePanelDetachToggleBtn, &latLonDisplayToggleBtn, &beltGuiAdjustmentToggleBtn,
        &eyeTrackingBtn, &wifiSettingsBtn, &missionWaypointBtn, &toggleAutoSelectActivityBtn}) {
    button->Init();
  }
  // A saved choice replaces the button's own default, and must do so before
  // DronePanelCanDetachEvent is sent below with the button's value. With nothing saved, the
  // default stands.
  if (const auto canDetach = UserDataFile::Load().DetachableIndicatorPanelOn) {
    dronePanelDetachToggleBtn.SetToggle(*canDetach);
  }

  // An activity that starts by itself may have launched the demo already.
  if (!Services::CurrentEventValue<DemoModeControlEvent>().HasValue) {
    Services::Send(DemoModeControlEvent(DemoModeState::DemoOff));
  }
  Services::Send(AirspaceToggleEvent(false));
  Services::Send(HazardWarningDistanceSettingEvent(kWarningOff));
  Services::Send(DroneLatLongDisplayEnabledEvent(latLonDisplayToggleBtn.IsToggled()));
  Services::Send(DronePanelCanDetachEvent(dronePanelDetachToggleBtn.IsToggled()));
  SendVisibility(VisibilityTarget::CancelQuitPanel, false);
  SendVisibility(VisibilityTarget::BelGuiAdjuster, true);
  SendVisibility(VisibilityTarget::MissionWaypoints, missionWaypointBtn.IsToggled());

  if (!PlatformTools::BehavesAs(Platform::HoloLens)) eyeTrackingBtn.Hide();
  // Set last, because from here on a DronePanelCanDetachEvent is written to the user data file.
  // The one sent above merely repeats what was loaded or the default, and is not saved.
  buttonControllersInitialized = true;
}

void DevPanelManager::ConnectDemo() {
  // Playback that ends by itself brings the button back to "Play". A start is not handled here but
  // through DemoModeControlEvent.
  listeners.OnEvent<DemoAnimationPlayEvent>([this](const DemoAnimationPlayEvent& event) {
    if (!event.IsPlaying) ShowDemoPlaying(false);
  });
  listeners.OnEvent<DemoModeControlEvent>(AppliesToActivity,
                                          [this](const DemoModeControlEvent& event) { ShowDemoState(event.State); });
  // The toggle is on while the demo plays, so a click then asks for a stop, and otherwise for
  // play. The handler leaves the button alone; ShowDemoState changes it when the event arrives.
  OnClick(demoModePlayToggleBtn, [this] {
    Services::Send(DemoModeControlEvent(demoModePlayToggleBtn.IsToggled() ? DemoModeState::DemoOnStop
                                                                          : DemoModeState::DemoOnPlay));
  });
}

// DemoOnStop makes the button visible again after DemoOff has hidden it. DemoOnPlay changes only
// the toggle, text and icon, and RealDroneConnected leaves the button as it was.
void DevPanelManager::ShowDemoState(DemoModeState state) {
  switch (state) {
    case DemoModeState::DemoOff:
      demoModePlayToggleBtn.Hide().Off();
      return;
    case DemoModeState::DemoOnStop:
      demoModePlayToggleBtn.Show();
      return ShowDemoPlaying(false);
    case DemoModeState::DemoOnPlay:
      return ShowDemoPlaying(true);
    case DemoModeState::RealDroneConnected:
      return;
  }
}

void DevPanelManager::ShowDemoPlaying(bool isPlaying) {
  demoModePlayToggleBtn.SetToggle(isPlaying)
      .SetText(isPlaying ? kStopLabel : kPlayLabel)
      .SetSpriteIcon(isPlaying ? stopSprite : playSprite);
}

// Three conditions decide whether the adjustment handle is offered: the belt follows, the map
// panel is visible and the big map is not. Each listener stores its own condition before it calls
// ToggleHandlebarVisibility, which reads all three.
void DevPanelManager::ConnectHandlebar() {
  listeners.OnEvent<LockButtonControlEvent>([this](const LockButtonControlEvent& event) {
    isBeltFollowing = event.Following;
    ToggleHandlebarVisibility(isBeltFollowing);
  });
  LinkToggle(beltGuiAdjustmentToggleBtn, VisibilityTarget::BelGuiAdjuster);
  // Records the user's wish from each visibility event. The events that ToggleHandlebarVisibility
  // sends pass through here too, which is why it puts the wish back afterwards.
  OnVisibility(VisibilityTarget::BelGuiAdjuster, [this](bool isVisible) { isHandlebarVisible = isVisible; });
  OnFirstOrigin([this] { hasLocation = true; });
  OnVisibility(VisibilityTarget::BigMapMode, [this](bool isVisible) {
    // Until the first origin is known, big map events change neither the stored condition nor the
    // handle.
    if (!hasLocation) return;
    isBigMapVisible = isVisible;
    ToggleHandlebarVisibility(!isVisible);
  });
  OnVisibility(VisibilityTarget::ToggleMapPanel, [this](bool isVisible) {
    isMapPanelVisible = isVisible;
    ToggleHandlebarVisibility(isVisible);
  });
}

// Shows the handle if the user wants it and it is offered, without forgetting the wish while it is
// not. Say the wish is true and the big map opens: isOffered is false, the handle is hidden and
// its button becomes unselectable, but the wish stays true. When the big map closes, isOffered is
// true again and the handle returns without a click.
void DevPanelManager::ToggleHandlebarVisibility(bool isVisible) {
  const bool isOffered = isBeltFollowing && isMapPanelVisible && !isBigMapVisible;
  const bool isWanted = isHandlebarVisible;
  SendVisibility(VisibilityTarget::BelGuiAdjuster, isWanted && isOffered && isVisible);
  beltGuiAdjustmentToggleBtn.SetSelectability(isOffered);
  // The event has come back, but was not the user's wish.
  isHandlebarVisible = isWanted;
}

// The toggle's text goes through three steps. Switching on shows "Loading..." and sends the
// request, the finished event shows "Disable" and frees the visibility button, and switching off
// goes back to "Load" and blocks that button again.
void DevPanelManager::ConnectAirspaces() {
  LinkToggle(airSpacesToggleBtn, &AirspaceToggleEvent::Enabled);
  listeners.OnEvent<AirspaceToggleEvent>([this](const AirspaceToggleEvent& event) {
    airSpacesToggleBtn.SetText(event.Enabled ? kLoadingLabel : kLoadLabel);
    if (event.Enabled) {
      Services::Send(AirspacesRequestedEvent(MapTarget::None));
    } else {
      airSpacesActiveVisibilityBtn.Unselectable();
    }
  });
  listeners.OnEvent<AirspaceLoadingFinishedEvent>([this] {
    // Loading may finish after the user has switched airspaces off. Without this check the text
    // would read "Disable" on a button that is off.
    if (!airSpacesToggleBtn.IsToggled()) return;
    airSpacesToggleBtn.SetText(kDisableLabel);
    airSpacesActiveVisibilityBtn.Selectable();
  });
  LinkToggle(airSpacesActiveVisibilityBtn, &ShaderPingEvent::Enabled);
  OnFirstOrigin([this] { airSpacesToggleBtn.Selectable(); });
}

// Makes the three buttons act as one choice, in which the current setting decides which one is
// toggled on.
void DevPanelManager::ConnectWarningDistance() {
  using Setting = HazardWarningDistanceSettingEvent;
  const std::array<std::pair<Button*, float>, 3> choices{
      {{&warningOffBtn, kWarningOff}, {&warning25Btn, kNearWarningMetres}, {&warning50Btn, kFarWarningMetres}}};
  // The array is copied into the handler because it is local to this method; the buttons it points
  // to are members. A distance that belongs to none of the buttons leaves the toggles as they are.
  // The exact comparison of floats works for these buttons because they send the same constants
  // that are compared here.
  listeners.OnEvent<Setting>([choices](const Setting& setting) {
    if (std::ranges::none_of(choices, [&](const auto& choice) { return choice.second == setting.Distance; })) return;
    for (const auto& [button, distance] : choices) button->SetToggle(distance == setting.Distance);
  });
  for (const auto& choice : choices) {
    OnClick(*choice.first, [distance = choice.second] {
      // A click on the distance in force switches the warning off. If the setting is 25, the 25 m
      // button sends kWarningOff, while the 50 m button sends 50.
      Services::Send(Setting(Services::CurrentEventValue<Setting>().Distance == distance ? kWarningOff : distance));
    });
  }
}

void DevPanelManager::ConnectDronePanel() {
  LinkToggle(dronePanelDetachToggleBtn, &DronePanelCanDetachEvent::CanDetach);
  listeners.OnEvent<DronePanelCanDetachEvent>([this](const DronePanelCanDetachEvent& event) {
    // Skips the event that InitButtonControllers sends at the start, so that a default is not
    // stored as if the user had chosen it.
    if (!buttonControllersInitialized) return;
    UserDataFile::Update([&event](UserData& settings) { settings.DetachableIndicatorPanelOn = event.CanDetach; });
  });
  LinkToggle(latLonDisplayToggleBtn, &DroneLatLongDisplayEnabledEvent::IsEnabled);
  listeners.OnEvent<TrueNorthDegEvent>([this] {
    dronePanelDetachToggleBtn.Selectable();
    latLonDisplayToggleBtn.Selectable();
  });
}

void DevPanelManager::ConnectAutoSelect() {
  // The button always stands for the activity launched last, and is on if that is the one saved
  // for auto selection. With none saved, the empty optional equals no name and the button is off.
  listeners.OnEvent<ActivityLaunchedEvent>([this](const ActivityLaunchedEvent& event) {
    toggleAutoSelectActivityBtn.SetText("Auto Select\n" + event.ActivityName)
        .Selectable()
        .SetToggle(UserDataFile::Load().AutoSelectActivity == event.ActivityName);
  });
  OnClick(toggleAutoSelectActivityBtn, [this] { SwitchAutoSelect(); });
}

// Saves the launched activity for auto selection, or removes it if it is the one saved. A button
// that is off overwrites the name of another activity; one that is on must match the saved name.
// The two error paths return before Save, so they change neither the file nor the button.
void DevPanelManager::SwitchAutoSelect() {
  UserData settings = UserDataFile::Load();
  const ActivityLaunchedEvent& launched = Services::CurrentEventValue<ActivityLaunchedEvent>();
  if (!launched.HasValue) {
    return kLog.Error(
        "AutoSelectCurrentActivityBtn button was clicked while current ActivityLaunchedEvent did not have a value. "
        "This should not be possible.");
  }
  if (!toggleAutoSelectActivityBtn.IsToggled()) {
    kLog.Info("Setting activity auto selection to '{}'", launched.ActivityName);
    settings.AutoSelectActivity = launched.ActivityName;
  } else if (settings.AutoSelectActivity == launched.ActivityName) {
    kLog.Info("Removing activity auto selection (was set to '{}')", launched.ActivityName);
    settings.AutoSelectActivity.reset();
  } else {
    return kLog.Error(
        "AutoSelectCurrentActivityBtn button was clicked while being toggled on, and userData.AutoSelectActivity did "
        "not match currentActivityLaunchedEvent.ActivityName. This should not be possible.");
  }
  toggleAutoSelectActivityBtn.SetToggle(settings.AutoSelectActivity.has_value());
  UserDataFile::Save(settings);
}

void DevPanelManager::ConnectViewControls() {
  OnClick(ButtonTarget::ViewModeNormalBtn, [] { Services::Send(ViewModeChangeEvent(ViewMode::Normal)); });
  OnClick(ButtonTarget::ViewModeEFPVBtn, [] { EnterVirtualView(ViewMode::EFPV); });
  OnClick(ButtonTarget::ViewModeSkyBtn, [] { EnterVirtualView(ViewMode::Sky); });
  // The step is read at the click through this, so a new gimbalAdjustmentStep counts from the next
  // click. With 0.1, the increase button sends 0.1 and the decrease button -0.1.
  for (const GimbalControl& control : kGimbalControls) {
    OnClick(control.increase,
            [this, &control] { Services::Send(GimbalAdjustmentEvent(control.type, gimbalAdjustmentStep)); });
    OnClick(control.decrease,
            [this, &control] { Services::Send(GimbalAdjustmentEvent(control.type, -gimbalAdjustmentStep)); });
  }
}

// The exchange stores the new id and returns the old one, so only a change of mission gets past
// the check. The first mission passes too, because an empty optional equals no id.
void DevPanelManager::OnMissionChange(const Mission& mission) {
  // A mission is announced again at each step of its progress, which must not undo the user's choice.
  if (std::exchange(currentMissionId, mission.MissionId) == mission.MissionId) return;
  SendVisibility(VisibilityTarget::MissionWaypoints, true);
  missionWaypointBtn.Selectable().SetText(kToggleLabel);
}

void DevPanelManager::OnWiFiClicked() {
  if (wifiLaunch.IsRunning()) {
    return kLog.Error(
        "WiFi Settings Button was clicked, but a process of opening the WiFi settings is already running");
  }
  wifiLaunch.Start(OpenSystemWiFiSettings());
}

// Opens the settings in the background, so that the interface need not wait for them. A standard
// exception is caught and logged here, so the last line gives the button back its icon, text and
// selectability after a failure as well as after a success.
Task<> DevPanelManager::OpenSystemWiFiSettings() {
  wifiSettingsBtn.SetSpriteIcon(iconWaiting).SetText(kLaunchingLabel).Unselectable();
  try {
    co_await RunInBackground(&LaunchWiFiSettings);
  } catch (const std::exception& error) {
    kLog.Error("Caught exception while trying to open system Wi-Fi settings: {}", error.what());
  }
  wifiSettingsBtn.SetSpriteIcon(wifiSettingsBtnIcon).SetText(kSettingsLabel).Selectable();
}

// A state other than these three leaves the button unchanged.
void DevPanelManager::ShowEyeTracking(ComponentStatusState state) {
  if (state == ComponentStatusState::Ok) eyeTrackingBtn.SetSpriteIcon(iconOK).SetText(kOkLabel);
  if (state == ComponentStatusState::Warning) eyeTrackingBtn.SetSpriteIcon(iconWaiting).SetText(kCalibrateLabel);
  if (state == ComponentStatusState::Error) eyeTrackingBtn.SetSpriteIcon(iconError).SetText(kErrorLabel);
}

// Looks at the flag once a second until OnDisabled stops the routine. Reading it also clears it,
// so one setting of the flag leads to one event at most, however many rounds follow.
Task<> DevPanelManager::LazyUpdate() {
  for (;;) {
    co_await Engine::WaitSeconds(kEyeTrackingCheckSeconds);
    if (!std::exchange(isEyeTrackingValid, false)) continue;
    Services::Send(UIComponentStatusEvent(UIComponentStateTarget::EyeTracking, ComponentStatusState::Warning));
    eyeTrackingBtn.Selectable();
  }
}

}  // namespace Corvendale::Panels
