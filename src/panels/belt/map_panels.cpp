/*
 * Drives the map's buttons through three managers: one for the front panel with its menus and
 * zoom, one for the map's look, centring and source, and one for markers and engaging. They hold
 * no references to each other and meet through shared events, such as the visibility of the big
 * map or its source. Many buttons become selectable only once an origin, a heading or a mission
 * has arrived. Two of the look settings are kept in the user data file, and a flag holds back
 * saving until the starting values have been sent.
 */
#include "panels/belt/map_panels.h"

#include <array>

#include "core/records/telemetry_values.h"
#include "core/settings/user_data.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "services/events/drone_events.h"
#include "services/events/marker_events.h"
#include "services/events/video_events.h"
#include "telemetry/providers/mission_provider.h"

namespace Corvendale::Panels {

namespace {

constexpr double kEngageIntervalSeconds = 0.3;

// Goes round in a circle: None, Marker, Settings and back to None.
MarkerButtonState NextStep(MarkerButtonState state) {
  using enum MarkerButtonState;
  return state == None ? Marker : state == Marker ? Settings : None;
}

}  // namespace

void FrontPanelToggleManager::Start() {
  for (Button* button : {&mapSettingsBtn, &bigMapModeBtn, &markersBtn, &toggleMapPanelBtn, &zoomInBtn, &zoomOutBtn,
                         &videoProjectionToggleBtn, &engageBtn, &removeAllMarkersBtn}) {
    button->Init();
  }
  // Announces the starting values, so that the menus and the map panel begin in step with their
  // buttons.
  SendVisibility(VisibilityTarget::MapSettings, mapSettingsBtn.IsToggled());
  Services::Send(MarkersMenuEvent(currentState));
  SendVisibility(VisibilityTarget::ToggleMapPanel, toggleMapPanelBtn.IsToggled());

  OnFirstOrigin([this] {
    for (Button* button : {&bigMapModeBtn, &zoomInBtn, &zoomOutBtn}) button->Selectable();
  });
  ConnectMenus();
  ConnectZoom();
  LinkToggle(videoProjectionToggleBtn, &VideoProjectionToggleEvent::Enable);
  listeners.OnEvent<ViewModeChangeEvent>([this](const ViewModeChangeEvent& event) { ShowViewMode(event.ViewMode); });
}

void FrontPanelToggleManager::ConnectMenus() {
  LinkToggle(mapSettingsBtn, VisibilityTarget::MapSettings);
  LinkToggle(bigMapModeBtn, VisibilityTarget::BigMapMode);
  // Runs at each click, the closing one included, so the big map starts from Source1 whenever this
  // button opens it.
  OnClick(bigMapModeBtn, [] { Services::Send(BigMapSourceEvent(BigMapSource::Source1)); });
  LinkToggle(toggleMapPanelBtn, VisibilityTarget::ToggleMapPanel);
  OnVisibility(VisibilityTarget::ToggleMapPanel,
               [this](bool isVisible) { toggleMapPanelBtn.SetSpriteIcon(isVisible ? minimise : maximise); });
  OnClick(markersBtn, [this] {
    currentState = NextStep(currentState);
    Services::Send(MarkersMenuEvent(currentState));
  });
  // The state's number is used as the position of the button's text, so the order of the enum and
  // that of the texts must agree.
  listeners.OnEvent<MarkersMenuEvent>(
      [this](const MarkersMenuEvent& event) { markersBtn.SetText(static_cast<int>(event.State)); });
}

void FrontPanelToggleManager::ConnectZoom() {
  OnClick(zoomInBtn, [] { Services::Send(MapZoomEvent(ZoomState::ZoomIn)); });
  OnClick(zoomOutBtn, [] { Services::Send(MapZoomEvent(ZoomState::ZoomOut)); });
  // Each event speaks of one zoom direction only. Its value is kept as well as shown, because the
  // listener below needs it once an adjustment ends.
  listeners.OnEvent<ZoomButtonActivityEvent>([this](const ZoomButtonActivityEvent& event) {
    const bool isIn = event.State == ZoomState::ZoomIn;
    (isIn ? isZoomInActive : isZoomOutActive) = event.IsActive;
    (isIn ? zoomInBtn : zoomOutBtn).SetSelectability(event.IsActive);
  });
  // Both buttons are blocked while the big map is being adjusted, and then return to what was last
  // reported. If zooming in was reported inactive, its button stays unselectable afterwards, while
  // zooming out can come back.
  listeners.OnEvent<BigMapAdjustmentEvent>([this](const BigMapAdjustmentEvent& event) {
    zoomInBtn.SetSelectability(isZoomInActive && !event.IsAdjusting);
    zoomOutBtn.SetSelectability(isZoomOutActive && !event.IsAdjusting);
  });
}

// The map panel's button disappears in the EFPV and Sky modes, and the video projection's button
// shows in Sky alone. The engage button is hidden at each change of mode, whichever mode comes
// next.
void FrontPanelToggleManager::ShowViewMode(ViewMode mode) {
  toggleMapPanelBtn.SetVisibility(mode != ViewMode::EFPV && mode != ViewMode::Sky);
  videoProjectionToggleBtn.SetVisibility(mode == ViewMode::Sky);
  engageBtn.Hide();
}

// The listeners are connected first, so that they are there for the starting values that
// InitButtonControllers sends.
void MapSettingsToggleManager::Start() {
  ConnectLook();
  ConnectCentring();
  ConnectSources();
  InitButtonControllers();
}

void MapSettingsToggleManager::InitButtonControllers() {
  for (Button* button : {&centeringMissionBtn, &centeringPilotBtn, &centeringDroneBtn, &mapSource1Btn, &mapSource2Btn,
                         &mapSource3Btn, &skyMapBtn, &compassNorthBtn, &satellitemodeToggleBtn}) {
    button->Init();
  }
  const UserData settings = UserDataFile::Load();
  Services::Send(MapLocationSourceEvent(LocationSource::Pilot));
  Services::Send(BigMapSourceEvent(BigMapSource::None));
  SendVisibility(VisibilityTarget::SkyMap, skyMapBtn.IsToggled());
  // A saved choice wins, even if it is false; the button's own default counts only when nothing
  // was saved.
  SendVisibility(VisibilityTarget::CompassNorth, settings.MapNorthUpOn.value_or(compassNorthBtn.IsToggled()));
  SendVisibility(VisibilityTarget::SatelliteMode,
                 settings.MapInSatelliteMode.value_or(satellitemodeToggleBtn.IsToggled()));
  // Only now may the listeners write to the file. Set any earlier, it would let the values just
  // loaded, or mere defaults, be saved as the user's choice.
  buttonControllersInitialized = true;
}

void MapSettingsToggleManager::ConnectLook() {
  LinkToggle(skyMapBtn, VisibilityTarget::SkyMap);
  OnVisibility(VisibilityTarget::BigMapMode, [this](bool isVisible) { OnBigMapMode(isVisible); });
  LinkToggle(satellitemodeToggleBtn, VisibilityTarget::SatelliteMode);
  OnVisibility(VisibilityTarget::SatelliteMode, [this](bool isOn) {
    if (buttonControllersInitialized) UserDataFile::Update([isOn](UserData& data) { data.MapInSatelliteMode = isOn; });
  });
  LinkToggle(compassNorthBtn, VisibilityTarget::CompassNorth);
  OnVisibility(VisibilityTarget::CompassNorth, [this](bool isOn) {
    // The big map forces north up, and that must not replace the user's choice. While it is open,
    // the first test ends the condition, so the exchange does not run and currentCompassNorth
    // keeps its value. With the big map closed, a repeated value is dropped before it reaches the
    // file.
    if (isBigMapVisible || std::exchange(currentCompassNorth, isOn) == isOn) return;
    if (buttonControllersInitialized) UserDataFile::Update([isOn](UserData& data) { data.MapNorthUpOn = isOn; });
  });
  OnFirstOrigin([this] {
    compassNorthBtn.Selectable();
    satellitemodeToggleBtn.Selectable();
  });
  listeners.OnEvent<TrueNorthDegEvent>([this] { skyMapBtn.Selectable(); });
}

// Forces north up while the big map is open and restores the user's choice when it closes. If the
// choice was false, opening sends true, which the CompassNorth listener ignores, and closing sends
// false again. The flag must therefore be stored before the event is sent.
void MapSettingsToggleManager::OnBigMapMode(bool isVisible) {
  isBigMapVisible = isVisible;
  compassNorthBtn.SetSelectability(Services::CurrentEventValue<TrueNorthDegEvent>().HasValue && !isVisible);
  if (!buttonControllersInitialized) return;
  SendVisibility(VisibilityTarget::CompassNorth, isVisible || currentCompassNorth);
  // The source is set to None at the start, so a big map opened by other means than its button
  // still gets one.
  if (isVisible && Services::CurrentEventValue<BigMapSourceEvent>().Source == BigMapSource::None) {
    Services::Send(BigMapSourceEvent(BigMapSource::Source1));
  }
}

void MapSettingsToggleManager::ConnectCentring() {
  for (const auto& choice :
       {std::pair(&centeringMissionBtn, LocationSource::Mission), std::pair(&centeringPilotBtn, LocationSource::Pilot),
        std::pair(&centeringDroneBtn, LocationSource::Drone)}) {
    OnClick(*choice.first, [source = choice.second] {
      // A click on the source that is already followed lets go of it. If the map follows the
      // pilot, the pilot button sends UserInteraction, while the drone button sends Drone.
      const bool isFollowed = Services::CurrentEventValue<MapLocationSourceEvent>().Source == source;
      Services::Send(MapLocationSourceEvent(isFollowed ? LocationSource::UserInteraction : source));
    });
  }
  listeners.OnEvent<MapLocationSourceEvent>(
      [this](const MapLocationSourceEvent& event) { OnLocationSource(event.Source); });
  listeners += Services::Get<Telemetry::IMissionProvider>().OnMission([this](const Mission&) {
    // Remembered because OnLocationSource sets the mission button's selectability anew at each
    // change of source.
    hasMission = true;
    centeringMissionBtn.Selectable();
  });

  // With several drones, there is none to follow until one has the focus.
  const bool waitsForFocus = UserDataFile::Load().ExperimentalNewMarkerSystemUsed;
  // The location is noted in both cases, since OnLocationSource does nothing without it. The
  // setting behind waitsForFocus is read once, when the listeners are connected, so a later change
  // does not reach them.
  OnFirstOrigin([this, waitsForFocus] {
    hasLocation = true;
    if (waitsForFocus) return;
    centeringDroneBtn.Selectable();
    centeringPilotBtn.Selectable();
  });
  if (!waitsForFocus) return;
  listeners.OnEvent<DroneFocusEvent>([this] { centeringDroneBtn.Selectable(); });
  listeners.OnEvent<PilotFocusEvent>([this] { centeringPilotBtn.Selectable(); });
}

// Turns on the button of the followed source and turns off the others; with UserInteraction all
// three are off. The mission button can be selected only if a mission has arrived or is being
// followed.
void MapSettingsToggleManager::OnLocationSource(LocationSource source) {
  if (!hasLocation) return;
  const bool followsMission = source == LocationSource::Mission;
  centeringDroneBtn.Selectable().SetToggle(source == LocationSource::Drone);
  centeringPilotBtn.Selectable().SetToggle(source == LocationSource::Pilot);
  centeringMissionBtn.SetSelectability(hasMission || followsMission).SetToggle(followsMission);
}

void MapSettingsToggleManager::ConnectSources() {
  for (const auto& choice :
       {std::pair(&mapSource1Btn, BigMapSource::Source1), std::pair(&mapSource2Btn, BigMapSource::Source2),
        std::pair(&mapSource3Btn, BigMapSource::Source3)}) {
    OnClick(*choice.first, [source = choice.second] {
      const BigMapSourceEvent& current = Services::CurrentEventValue<BigMapSourceEvent>();
      // Sends nothing if no source has been announced yet or if this one is already in use.
      if (current.HasValue && current.Source != source) Services::Send(BigMapSourceEvent(source));
    });
    // The pair is captured by value because the list it comes from is gone after the loop.
    listeners.OnEvent<BigMapSourceEvent>([choice](const BigMapSourceEvent& event) {
      const bool isChosen = event.Source == choice.second;
      // The chosen source cannot be clicked again, so the user can replace it but not switch it
      // off. With None, all three buttons are off and selectable.
      choice.first->SetSelectability(!isChosen).SetToggle(isChosen);
    });
  }
}

void MarkerToggleManager::OnCreated() {
  OnFirstOrigin([this] {
    for (Button* button : {&worldMarkerRemoveBtn, &addMarkerUnderDroneBtn, &toggleInfoVisibilitiesBtn}) {
      button->Selectable();
    }
  });
  OnClick(worldMarkerChangeStyleBtn, [] { SendVisibility(VisibilityTarget::MapSettings, false); });
  OnClick(worldMarkerRemoveBtn, [] { Services::Send(WorldMarkerControlEvent(WorldMarkerControlAction::DestroyAll)); });
  OnClick(addMarkerUnderDroneBtn, [this] { DropMarker(); });
  LinkToggle(toggleInfoVisibilitiesBtn, VisibilityTarget::MarkerInfos);
  // Keeps the latest location for DropMarker, which sends nothing until one has arrived.
  listeners.OnTelemetry<DroneLocation>([this](const DroneLocation& location) { droneLocation = location.Value; });
  OnClick(ButtonTarget::EngageTargetButton, [this] { Engage(); });

  for (Button* button :
       {&worldMarkerChangeStyleBtn, &worldMarkerRemoveBtn, &addMarkerUnderDroneBtn, &toggleInfoVisibilitiesBtn}) {
    button->Init();
  }
  SendVisibility(VisibilityTarget::MarkerInfos, toggleInfoVisibilitiesBtn.IsToggled());
}

void MarkerToggleManager::DropMarker() const {
  if (!droneLocation.HasValue()) return;
  Services::Send(WorldMarkerControlEvent(WorldMarkerControlAction::PlaceOnDrone, droneLocation));
}

// Ignores clicks that follow too soon after the last one that was sent. After one at 10.0 s, a
// click at 10.2 s is dropped and one at 10.4 s goes through. A dropped click does not move the
// time, so steady clicking cannot block the button for good.
void MarkerToggleManager::Engage() {
  if (Engine::Time::Now() - lastEngageTriggerTime <= kEngageIntervalSeconds) return;
  Services::Send(TargetEngageEvent(Services::CurrentEventValue<EngageLocationSetEvent>().Position));
  lastEngageTriggerTime = Engine::Time::Now();
}

}  // namespace Corvendale::Panels
