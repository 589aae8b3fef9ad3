#pragma once

#include "engine/glyphs/icon.h"
#include "panels/event_receiver.h"
#include "services/events/map_events.h"
#include "services/events/view_events.h"

// The buttons around the map.

namespace Corvendale::Panels {

// The row under the map: its menus, its size and its zoom.
class FrontPanelToggleManager final : public EventReceiver {
 public:
  Engine::Icon minimise = Engine::Icon::ExpandMore;
  Engine::Icon maximise = Engine::Icon::Map;

 private:
  using Button = Ui::ButtonController;

  void Start() override;
  void ConnectMenus();
  void ConnectZoom();
  void ShowViewMode(ViewMode mode);

  Button mapSettingsBtn{ButtonTarget::MapSettingsBtn, true, {"Map Settings"}};
  Button bigMapModeBtn{ButtonTarget::BigMapModeBtn, false, {"Big Map"}};
  // By MarkerButtonState; each names the next step.
  Button markersBtn{ButtonTarget::MarkersButtonBtn, true, {"Markers", "Marker Settings", "Hide"}};
  Button toggleMapPanelBtn{ButtonTarget::ToggleMapPanelBtn, true, true, {" "}};
  Button zoomInBtn{ButtonTarget::ZoomInBtn, false, {"Zoom In"}};
  Button zoomOutBtn{ButtonTarget::ZoomOutBtn, false, {"Zoom Out"}};
  Button videoProjectionToggleBtn{ButtonTarget::ToggleVideoProjectionBtn, true, {"Video Projection"}};
  Button engageBtn{ButtonTarget::EngageTargetButton, true, {"Engage Target"}};
  Button removeAllMarkersBtn{ButtonTarget::WorldMarkerRemoveAllBtn, true, {"Remove Markers"}};

  bool isZoomInActive = true;
  bool isZoomOutActive = true;
  MarkerButtonState currentState = MarkerButtonState::None;
};

// What the map centres on and how it looks. North-up and satellite imagery are kept in the user's settings.
class MapSettingsToggleManager final : public EventReceiver {
 private:
  using Button = Ui::ButtonController;

  void Start() override;
  void ConnectLook();
  void ConnectCentring();
  void ConnectSources();
  void InitButtonControllers();
  void OnBigMapMode(bool isVisible);
  void OnLocationSource(LocationSource source);

  Button centeringMissionBtn{ButtonTarget::CenteringMissionBtn, false, {"Waypoint"}};
  Button centeringPilotBtn{ButtonTarget::CenteringPilotBtn, false, true, {"Pilot"}};
  Button centeringDroneBtn{ButtonTarget::CenteringDroneBtn, false, {"Drone"}};
  Button mapSource1Btn{ButtonTarget::MapSource1, true, {"Source 1"}};
  Button mapSource2Btn{ButtonTarget::MapSource2, true, {"Source 2"}};
  Button mapSource3Btn{ButtonTarget::MapSource3, true, {"Source 3"}};
  Button skyMapBtn{ButtonTarget::SkyMapBtn, false, true, {"Sky Map"}};
  Button compassNorthBtn{ButtonTarget::CompassNorthBtn, false, true, {"North Up"}};
  Button satellitemodeToggleBtn{ButtonTarget::MapSatelliteModeToggleBtn, false, {"Satellite Imagery"}};

  bool hasLocation = false;
  bool hasMission = false;
  bool isBigMapVisible = false;
  bool currentCompassNorth = true;  // the user's choice, which the big map overrides
  bool buttonControllersInitialized = false;
};

// The marker menu, and the order to engage the place last pointed at.
class MarkerToggleManager final : public EventReceiver {
 private:
  using Button = Ui::ButtonController;

  void OnCreated() override;
  void DropMarker() const;
  void Engage();

  Button worldMarkerChangeStyleBtn{ButtonTarget::WorldMarkerChangeStyleBtn, false, {"Change Style"}};
  Button worldMarkerRemoveBtn{ButtonTarget::WorldMarkerRemoveAllBtn, false, {"Remove All"}};
  Button addMarkerUnderDroneBtn{ButtonTarget::AddMarkerUnderDroneBtn, false, {"Drop Marker"}};
  Button toggleInfoVisibilitiesBtn{ButtonTarget::AllMarkerInfoVisibilityBtn, false, true, {"Info Panel"}};

  Location droneLocation;
  double lastEngageTriggerTime = 0;  // frame time, seconds
};

}  // namespace Corvendale::Panels
