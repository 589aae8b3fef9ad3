/*
 * Drives the two 3D maps from events and from the maps' own update signals. Both drivers follow a
 * location through their shared base and feed the terrain height at the centre into the
 * georeference. The world-size driver also tracks a second point, the world origin, and shifts the
 * content against it. The mode manager is separate: it picks the big map's tileset from the mode
 * flag and the current source.
 */
#include "maps/globe/globe_drivers.h"

#include "services/events/calibration_events.h"
#include "services/events/view_events.h"

namespace Corvendale::Maps {

using namespace Engine;

GlobeDriver::GlobeDriver(GlobeMapSurface& surface, float thresholdDeg)
    : globe(surface), centre(surface, [this] { globe->GeoRef().SetHeight(centre.Position().height); }) {
  map = surface;
  mapMoveThresholdDeg = thresholdDeg;
}

void GlobeMapDriver::OnCreated() {
  constexpr double kZoomStep = 2;
  listeners += globe->onUpdated.Subscribe([this] { centre.MoveTo(globe->Centre()); });
  Follow();
  // Until its source has a place the map waits at the world origin, rather than at the georeference's 0°, 0°.
  listeners.OnEvent<OriginLocationEvent>([this](const OriginLocationEvent& event) {
    // Once OnMapMoved has set the flag, later origins no longer recentre the map.
    if (!hasMoved) UpdateMapLocation(event.Origin);
  });
  listeners.OnEvent<MapZoomEvent>([this](const MapZoomEvent& event) {
    MapKit::Georeference& geoRef = globe->GeoRef();
    // Zooming in doubles the scale and any other state halves it, so a step in and a step out
    // cancel exactly.
    geoRef.SetScale(geoRef.Scale() * (event.State == ZoomState::ZoomIn ? kZoomStep : 1 / kZoomStep));
  });
}

GlobeWorldMapDriver::GlobeWorldMapDriver(GlobeMapSurface& surface)
    : GlobeDriver(surface, kThresholdDeg), worldOrigin(surface, [this] { Register(); }) {}

void GlobeWorldMapDriver::OnCreated() {
  listeners += globe->onUpdated.Subscribe([this] { Register(); });
  listeners.OnEvent<ViewModeChangeEvent>([this](const ViewModeChangeEvent& event) {
    if (event.ViewMode == ViewMode::EFPV || event.ViewMode == ViewMode::Sky) globe->onTerrainChanged.Send();
  });
  Follow(SourceChoice::WithNewMarkerSystem);
  listeners.OnEvent<OriginLocationEvent>([this](const OriginLocationEvent& event) {
    worldOrigin.PlaceAt(event.Origin);
    Register();
  });
}

// Runs whenever the map updates, the origin is placed or its terrain point reports a change, as
// each can alter the local position. A position of (30, 5, -10) puts the content at (-30, -5, 10).
// Without a location the content stays where it is.
void GlobeWorldMapDriver::Register() {
  if (worldOrigin.HasLocation()) globe->Content().SetLocalPosition(-worldOrigin.Local());
}

void GlobeMapModeManager::Start() {
  // Needed because Refresh returns early while nothing is chosen and the map has no terrain, and
  // so would not hide the frame.
  map->Frame().SetActive(false);
  OnVisibility(listeners, UIComponentVisibilityTarget::BigMapMode, [this](bool on) {
    isBigMapMode = on;
    Refresh();
  });
  listeners.OnEvent<BigMapSourceEvent>([this] { Refresh(); });
}

void GlobeMapModeManager::Refresh() {
  const BigMapSource source = Services::CurrentEventValue<BigMapSourceEvent>().Source;
  Ref<MapKit::Tileset> chosen;
  if (isBigMapMode && source == BigMapSource::Source2) chosen = source2;
  if (isBigMapMode && source == BigMapSource::Source3) chosen = source3;
  // Repeated events with the same outcome stop here, so the terrain is not set again. An empty
  // choice goes on if a tileset was in use, and then hides the frame and clears the terrain.
  if (chosen == map->Terrain()) return;

  for (const auto& tileset : {source2, source3}) tileset->Owner().SetActive(tileset == chosen);
  map->Frame().SetActive(static_cast<bool>(chosen));
  map->SetTerrain(chosen);
}

}  // namespace Corvendale::Maps
