/*
 * Carries out the world marker commands from the bus, for the front map and for the world-size
 * one. OnCommand sorts them by action, and the derived PlaceMarker methods decide whether an id
 * means a new marker or a move. The front map's manager also keeps a waiting marker outside the
 * collection; once dropped on the map it joins the collection, and SpawnMarker puts a fresh one in
 * its place. The derived Start methods have to call the base one, which subscribes to the
 * commands.
 */
#include "maps/world_markers/marker_managers.h"

#include "core/logging/engine_log.h"
#include "services/events/calibration_events.h"

namespace Corvendale::Maps {

using namespace Engine;
using Action = WorldMarkerControlAction;

Object* WorldMarkerCollection::Find(const Guid& id) const {
  const auto found = markerCollection.find(Uuid::FromGuid(id));
  return found == markerCollection.end() ? nullptr : found->second.Get();
}

void WorldMarkerCollection::Start() {
  OnVisibility(listeners, UIComponentVisibilityTarget::MarkerInfos, [this](bool on) { areInfosVisible = on; });
  listeners.OnEvent<WorldMarkerControlEvent>([this](const WorldMarkerControlEvent& command) { OnCommand(command); });
}

void WorldMarkerCollection::OnCommand(const WorldMarkerControlEvent& command) {
  // With obeysBackend off, PlaceFromAPI and DestroyFromAPI match no branch and are ignored, while
  // DestroyAll is still obeyed.
  if (command.Action == Action::Place || (obeysBackend && command.Action == Action::PlaceFromAPI)) {
    if (command.CreateLocation.HasValue()) {
      PlaceMarker(command.CreateLocation, command.Id);
    } else {
      EngineLog::Warning("World marker creation without location!");
    }
  } else if (command.Action == Action::Destroy || (obeysBackend && command.Action == Action::DestroyFromAPI)) {
    DestroyMarker(command.Id);
  } else if (command.Action == Action::DestroyAll) {
    DestroyMarkers();
  }
}

Object& WorldMarkerCollection::AddMarker(const Guid& id) {
  Object& marker = Instantiate(map->Content(), "World marker", markerPrefab);
  marker.SetLayerRecursively(Layers::WorldMarker);
  Keep(id, marker);
  return marker;
}

void WorldMarkerCollection::DestroyMarker(const Guid& id) {
  // The entry leaves the map before its object is destroyed, so a second command for the same id
  // gets an empty node and does nothing.
  const auto entry = markerCollection.extract(Uuid::FromGuid(id));
  if (entry && entry.mapped()) entry.mapped()->Destroy();
}

void WorldMarkerCollection::DestroyMarkers() {
  // The collection is emptied first and the loop runs over what it held, so changes to it during a
  // Destroy cannot disturb the iteration. The waiting marker is not part of it and stays.
  for (const auto& [id, marker] : std::exchange(markerCollection, {})) {
    if (marker) marker->Destroy();
  }
}

void MarkerSpawnManager::Start() {
  spawnPlate->SetActive(false);
  WorldMarkerCollection::Start();
  OnVisibility(listeners, UIComponentVisibilityTarget::BigMapMode, [this](bool big) {
    spawnPlate->SetLocalRotation(big ? kIdentity : defaultRotation);
    spawner->SetLocalRotation(big ? kIdentity : defaultRotation);
  });
  listeners.OnEvent<MarkersMenuEvent>([this] { ShowWaitingMarker(); });
  listeners.OnEvent<OriginLocationEvent>([this] {
    // The origin can be reported repeatedly; exchange lets only the first report ask for a marker.
    if (!std::exchange(initialSpawned, true)) Services::Send(WorldMarkerControlEvent(Action::Spawn));
  });
}

void MarkerSpawnManager::OnCommand(const WorldMarkerControlEvent& command) {
  if (command.Action == Action::Spawn) {
    SpawnMarker();
  } else if (command.Action == Action::PlaceOnDrone) {
    CreateUnderDrone(command.CreateLocation);
  } else {
    WorldMarkerCollection::OnCommand(command);
  }
}

WorldMarkerPointerSwitcher& MarkerSpawnManager::Initialise(Object& marker, const Guid& id) const {
  auto& switcher = marker.GetOrAdd<WorldMarkerPointerSwitcher>();
  switcher.Initialise(*map, id);
  return switcher;
}

void MarkerSpawnManager::SpawnMarker() {
  // Replaces a marker that still waits. PlaceMarker empties spawnedMarker before it calls this, or
  // the marker just dropped would be destroyed here.
  if (spawnedMarker) spawnedMarker->Owner().Destroy();
  Object& marker = Instantiate(*spawner, "New marker", markerPrefab);
  marker.SetLayerRecursively(Layers::WorldMarker);
  spawnedMarker = Initialise(marker, Uuid::Random().ToGuid());
  // Has to follow Initialise, which activates the info and subscribes the switcher; this event
  // then turns the info off for the new id.
  Services::Send(WorldMarkerInfoVisibilityEvent(spawnedMarker->Id(), false));
  ShowWaitingMarker();
}

void MarkerSpawnManager::ShowWaitingMarker() {
  if (!spawnedMarker) return;
  const bool shown = Services::CurrentEventValue<MarkersMenuEvent>().State == MarkerButtonState::Marker;
  spawnPlate->SetActive(shown);
  spawnedMarker->Owner().SetActive(shown);
}

void MarkerSpawnManager::CreateUnderDrone(const Location& location) {
  if (location.HasValue()) Services::Send(WorldMarkerControlEvent(location, Uuid::Random().ToGuid()));
}

void MarkerSpawnManager::PlaceMarker(const Location& location, const Guid& id) {
  // The switcher has already placed the waiting marker by the time it announces the drop, so here
  // the object is only renamed and kept under its id.
  if (spawnedMarker && spawnedMarker->Id() == id) {
    Object& dropped = std::exchange(spawnedMarker, {})->Owner();
    dropped.SetName("World marker");
    Keep(id, dropped);
    SpawnMarker();
  } else if (Object* known = Find(id)) {
    // A kept marker that is grabbed and dropped again also comes here, and is set once more to the
    // location it already has.
    known->Get<WorldMarkerPointerSwitcher>()->MoveTo(location);
  } else {
    Initialise(AddMarker(id), id).PlaceAt(location);
  }
}

void MarkerSpawnManager::DestroyMarker(const Guid& id) {
  // For an id outside the collection the waiting marker goes back to its spawner, and the base
  // call then finds nothing to remove.
  if (Find(id) == nullptr && spawnedMarker) spawnedMarker->Owner().SetPosition(spawner->Position());
  WorldMarkerCollection::DestroyMarker(id);
}

void WorldMarkersManager::Start() {
  WorldMarkerCollection::Start();
  listeners.OnEvent<WorldMarkerInfoVisibilityEvent>([this](const WorldMarkerInfoVisibilityEvent& event) {
    Object* marker = Find(event.Id);
    if (marker == nullptr) return;
    auto& info = *marker->Get<MarkerInfoManager>();
    info.IsActive = event.IsVisible;
    info.UpdateVisibility();
  });
}

void WorldMarkersManager::PlaceMarker(const Location& location, const Guid& id) {
  Object* marker = Find(id);
  if (marker == nullptr) {
    marker = &AddMarker(id);
    auto& info = *marker->Get<MarkerInfoManager>();
    info.Id = id;
    info.IsOnMap = info.IsActive = true;
    info.SetPlaced(true);
    info.Initialise();
  }
  auto& anchor = marker->GetOrAdd<MapLocationAddedMarker>();
  // On a repeated placement this replaces the subscription to the map instead of adding a second.
  anchor.SetMap(*map);
  anchor.spawnScale = 1;
  anchor.isPlaced = true;
  anchor.markerLocation = location;
  // Comes last, because it returns at once while isPlaced is false and reads the map, scale and
  // location set above.
  anchor.UpdateLocation();
}

}  // namespace Corvendale::Maps
