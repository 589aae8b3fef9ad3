/*
 * Declares the belt's tool panel, whose buttons, flags and running tasks live as long as the panel
 * itself. Start wires everything once, whereas the periodic check runs only between OnEnabled and
 * OnDisabled. The private flags hold what earlier events reported, because the handlers need
 * several of those facts together.
 */
#pragma once

#include <optional>

#include "core/records/mission.h"
#include "engine/glyphs/icon.h"
#include "panels/event_receiver.h"
#include "services/events/demo_events.h"

namespace Corvendale::Panels {

// The settings and tools of the belt, the demo's Play button and the choice of view mode. At its start it switches
// airspaces and the hazard warning off.
class DevPanelManager : public EventReceiver {
 public:
  Engine::Icon playSprite = Engine::Icon::PlayArrow;
  Engine::Icon stopSprite = Engine::Icon::Stop;
  Engine::Icon iconOK = Engine::Icon::CheckCircle;
  Engine::Icon iconWaiting = Engine::Icon::HourglassTop;
  Engine::Icon iconError = Engine::Icon::Error;
  Engine::Icon wifiSettingsBtnIcon = Engine::Icon::Wifi;
  bool isEyeTrackingValid = false;
  bool isHandlebarVisible = true;  // the user's wish; the handle shows only while the belt can be adjusted
  // Sent with a plus or minus sign for each click on a gimbal button, and read anew each time.
  float gimbalAdjustmentStep = 0.1F;

 private:
  using Button = Ui::ButtonController;

  void Start() override;
  void OnEnabled() override { periodicCheck.Start(LazyUpdate()); }
  void OnDisabled() override { periodicCheck.Stop(); }

  void ConnectDemo();
  void ConnectHandlebar();
  void ConnectAirspaces();
  void ConnectWarningDistance();
  void ConnectDronePanel();
  void ConnectAutoSelect();
  void ConnectViewControls();
  void InitButtonControllers();

  void ShowDemoState(DemoModeState state);
  void ShowDemoPlaying(bool isPlaying);
  void ShowEyeTracking(ComponentStatusState state);
  void ToggleHandlebarVisibility(bool isVisible);
  void OnMissionChange(const Mission& mission);
  void SwitchAutoSelect();
  void OnWiFiClicked();
  Task<> OpenSystemWiFiSettings();
  Task<> LazyUpdate();

  // The texts in braces are chosen by position, through the label enums in the source file. A text
  // added or moved here needs the same change there.
  Button warningOffBtn{ButtonTarget::WarningDistOffBtn, true, true, {"Off"}};
  Button warning25Btn{ButtonTarget::WarningDist25Btn, true, {"25m"}};
  Button warning50Btn{ButtonTarget::WarningDist50Btn, true, {"50m"}};
  Button demoModePlayToggleBtn{ButtonTarget::DemoModePlayToggleBtn, true, false, false, {"Play", "Stop"}};
  Button dronePanelDetachToggleBtn{ButtonTarget::DronePanelDetachToggleBtn, false, {"Toggle Detach"}};
  Button latLonDisplayToggleBtn{ButtonTarget::LatLonDisplayToggleBtn, false, {"Enable"}};
  Button airSpacesToggleBtn{ButtonTarget::AirSpacesToggleBtn, false, {"Load", "Loading...", "Disable"}};
  Button airSpacesActiveVisibilityBtn{ButtonTarget::AirSpacesActiveVisibilityBtn, false, {"World Visibility"}};
  Button beltGuiAdjustmentToggleBtn{ButtonTarget::BeltGuiAdjustmentToggleBtn, true, {"Toggle"}};
  Button eyeTrackingBtn{
      ButtonTarget::EyeTrackingBtn, true, {"Eye Tracking - Error", "Eye Tracking - Calibrate", "Eye Tracking - Ok"}};
  Button wifiSettingsBtn{ButtonTarget::WiFiSettingsBtn, true, {"Wi-Fi\nSettings", "Launching..."}};
  Button missionWaypointBtn{ButtonTarget::MissionWaypointsBtn, false, {"No Waypoints Available", "Toggle"}};
  Button toggleAutoSelectActivityBtn{ButtonTarget::AutoSelectCurrentActivityBtn, false, {"Auto Select"}};

  // Set at the first origin and not cleared again; big map events are ignored before that.
  bool hasLocation = false;
  // This and the next two flags together decide whether the handle is offered. They start as
  // false, so it is not offered until events report that the belt follows and the map panel is
  // visible.
  bool isBeltFollowing = false;
  bool isMapPanelVisible = false;
  bool isBigMapVisible = false;
  // While this is false, the detach setting is not written to the user data file.
  bool buttonControllersInitialized = false;
  // Empty until the first mission, which therefore counts as new.
  std::optional<Uuid> currentMissionId;
  Engine::Routine periodicCheck{*this};
  // Separate from periodicCheck, so OnDisabled does not stop a launch that is under way.
  TaskScope wifiLaunch;
};

}  // namespace Corvendale::Panels
