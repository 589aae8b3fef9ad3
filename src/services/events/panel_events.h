#pragma once

#include "services/events/event.h"

// Panels, layers and handles of the interface.

namespace Corvendale {

ORVANE_ENUM(UIComponentVisibilityTarget, None, SkyMap, CompassNorth, BigMapMode, MissionWaypoints, DevelopmentMode,
            MapSettings, ToggleMapPanel, WorldSizeBuildings, CancelQuitPanel, LightingModeSettings, BelGuiAdjuster,
            DiagnosticsFeed, TelemetryData, DiagTelePanel, ToolsPanel, SatelliteMode, ConnectionsPanel, ExtraToolsPanel,
            SettigsPanel, AirspacePanel, DeveloperPanel, MarkerInfos, ScenarioPanelView, MenuPanelView, OrvaneTM,
            HelpView, VideoView, XboxView, SmartControllerViev, GesturesView, QuickMenu, PhotoPanel, HelpPopupPanel,
            PlaystationView);

ORVANE_ENUM(UIComponentStateTarget, None, DronePos, DroneHead, EyeTracking, TransmitterConnection, DroneConnection,
            NetworkStatus, InternetStatus, BeltGuiHandle, SmallMap);
ORVANE_ENUM(ComponentStatusState, None, Error, Warning, Ok);
ORVANE_ENUM(MarkerButtonState, None, Marker, Settings);

// The one switch for showing and hiding a panel, a map mode or a map layer.
struct UIComponentVisibilityEvent {
  UIComponentVisibilityTarget Target{};
  bool IsVisible = false;
  ORVANE_TARGETED_EVENT(UIComponentVisibilityEvent, Target, IsVisible);
  ORVANE_LABELS("Visibility", IsVisible, "Target", Target);
};

// What a status lamp shows.
struct UIComponentStatusEvent {
  UIComponentStateTarget Target{};
  ComponentStatusState State{};
  ORVANE_TARGETED_EVENT(UIComponentStatusEvent, Target, State);
  ORVANE_LABELS("State", State, "Target", Target);
};

// A handle was grabbed or let go.
struct UIInteractableStateEvent {
  UIComponentStateTarget Target{};
  bool IsGrabbed = false;
  ORVANE_TARGETED_EVENT(UIInteractableStateEvent, Target, IsGrabbed);
  ORVANE_LABELS("IsGrabbed", IsGrabbed, "Target", Target);
};

struct MarkersMenuEvent {
  MarkerButtonState State{};
  ORVANE_EVENT(MarkersMenuEvent, State);
};

struct LockButtonControlEvent {
  bool Following = false;         // the belt menu follows the user
  bool IsGrabbingMarker = false;  // the change comes from grabbing a world marker
  ORVANE_EVENT(LockButtonControlEvent, Following, IsGrabbingMarker);
  ORVANE_LABELS("Visible", Following, "IsGrabbingMArker", IsGrabbingMarker);

  explicit LockButtonControlEvent(bool following) : LockButtonControlEvent(following, false) {}
};

}  // namespace Corvendale
