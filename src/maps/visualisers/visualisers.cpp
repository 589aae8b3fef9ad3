/*
 * Keeps the objects of entities at their place on a map and decides when they show. Location
 * reports, map updates and the map's initialisation arrive through listeners and lead to
 * UpdateLocation once IsPlaced holds. Front-map visualisers also check in LateUpdate whether they
 * are within the visible map, and swap marker and pointer accordingly; world-size ones are placed
 * anew in Update. The home and pilot Initialise methods call their base first, because that sets
 * the id with which FollowLocation subscribes.
 */
#include "maps/visualisers/visualisers.h"

#include "core/records/telemetry_values.h"
#include "maps/behaviours.h"
#include "services/events/drone_events.h"
#include "services/events/entity_events.h"

namespace Corvendale::Maps {

using namespace Engine;

GroundPoint::GroundPoint(MapSurface& surface, std::function<void()> onMeasured) : map(surface) {
  // On a flat map terrain stays empty and onMeasured is dropped, since At gets its result from the
  // map directly.
  if (auto* globe = dynamic_cast<GlobeMapSurface*>(&surface)) terrain.emplace(*globe, std::move(onMeasured));
}

Vec3 GroundPoint::At(const Location& location) {
  constexpr float kLift = 0.002F;  // in the frame's units
  if (!terrain) return map->Place(location, kLift, kept);
  terrain->MoveTo(location);
  return terrain->World();
}

void EntityVisualiser::Initialise(const Uuid& entityId, MapSurface& surface) {
  id = entityId;
  map = surface;
  Services::Send(EntityInfoVisibilityEvent(id, false));
  // IsPlaced is still false here, so a marker or model starts hidden.
  ToggleVisibility();
  listeners += map->onUpdated.Subscribe([this] {
    if (IsPlaced()) UpdateLocation();
  });
  listeners.OnEvent<MapInitialisationEvent>(MapInitialisationEvent::When(target),
                                            [this](const MapInitialisationEvent& event) {
                                              if (event.State != InitState::Initialised) return;
                                              hasMapInitialised = true;
                                              Refresh();
                                            });
  listeners.OnEvent<EntityVisualiserRemoveEvent>([this](const EntityVisualiserRemoveEvent& event) {
    if (event.Id == id && event.Remove) Owner().Destroy();
  });
}

void EntityVisualiser::OnLocationChange(const Location& value) {
  location = value;
  Refresh();
}

void EntityVisualiser::Refresh() {
  if (IsPlaced()) UpdateLocation();
  ToggleVisibility();
}

void SmallMapEntityVisualiser::Initialise(const Uuid& entityId, MapSurface& surface) {
  // The scale must be read before UpdateLocation first overwrites it. The ground and the pointer
  // also have to be ready before the base call, which already runs ToggleVisibility and subscribes
  // to the map.
  defaultScale = Owner().LocalScale();
  ground.emplace(surface, [this] { Refresh(); });
  if (pointer) {
    pointer->Map = surface;
    pointer->marker = Owner();
  }
  EntityVisualiser::Initialise(entityId, surface);
  OnVisibility(listeners, UIComponentVisibilityTarget::ToggleMapPanel, [this](bool open) {
    isActive = open;
    ToggleVisibility();
  });
}

void SmallMapEntityVisualiser::UpdateLocation() {
  if (!ground) return;
  Owner().SetPosition(ground->At(location));
  // A default of 0.03 becomes 0.015 at a map scale of 2. Starting from defaultScale each time
  // keeps repeated calls from shrinking the object further.
  Owner().SetLocalScale(defaultScale / map->Scale());
}

Vec3 SmallMapEntityVisualiser::MetreUp() const {
  const float units = ground && ground->IsOnGlobe() ? map->WorldRelativeScale() : defaultScale.y * map->Scale();
  return map->Frame().TransformVector(kUp * units);
}

void SmallMapEntityVisualiser::CheckIfOnMap() {
  const bool within = IsPlaced() && map->Contains(Owner().Position());
  // The new state is stored before the call because ToggleVisibility reads isOnMap. An unchanged
  // state causes no toggle.
  if (std::exchange(isOnMap, within) != within) ToggleVisibility();
}

void SmallMapEntityVisualiser::ToggleVisibility() {
  marker->SetActive(IsShown() && isOnMap);
  if (!pointer) return;
  const bool points = IsShown() && !isOnMap;
  // Aimed while still inactive, so that it does not first appear in its former direction.
  if (points && !pointer->Owner().IsActiveSelf()) pointer->Aim();
  pointer->Owner().SetActive(points);
}

void WorldSizeEntityVisualiser::Update() {
  if (IsPlaced()) UpdateLocation();
}

void SmallMapHomeEntityVisualiser::Initialise(const Uuid& entityId, MapSurface& surface) {
  SmallMapEntityVisualiser::Initialise(entityId, surface);
  FollowLocation<HomeLocation>();
}

void WorldSizeHomeEntityVisualiser::Initialise(const Uuid& entityId, MapSurface& surface) {
  WorldSizeEntityVisualiser::Initialise(entityId, surface);
  FollowLocation<HomeLocation>();
}

void SmallMapPilotEntityVisualiser::Initialise(const Uuid& entityId, MapSurface& surface) {
  SmallMapEntityVisualiser::Initialise(entityId, surface);
  FollowLocation<RcLocation>();
  fieldOfView->SetActive(false);
  listeners.OnEvent<PilotFocusEvent>([this](const PilotFocusEvent& focus) {
    // Stays true once set: a later focus on another id does not clear it.
    isFocused = isFocused || focus.Id == id;
    fieldOfView->SetActive(isFocused);
  });
}

void SmallMapPilotEntityVisualiser::LateUpdate() {
  // The base call keeps isOnMap current. Without it the marker would stay hidden, as isOnMap
  // starts false.
  SmallMapEntityVisualiser::LateUpdate();
  if (isFocused) TurnLikeHead(*marker);
}

void WorldSizePilotEntityVisualiser::Initialise(const Uuid& entityId, MapSurface& surface) {
  WorldSizeEntityVisualiser::Initialise(entityId, surface);
  FollowLocation<RcLocation>();
}

void WorldSizePilotEntityVisualiser::LateUpdate() { TurnLikeHead(Owner()); }

}  // namespace Corvendale::Maps
