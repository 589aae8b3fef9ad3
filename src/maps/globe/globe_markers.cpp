/*
 * Puts markers for entities and mission waypoints on the 3D map. Control events create, move and
 * destroy the entity markers, which are kept by id, while drone telemetry marks an id as heard
 * directly and hides its marker. Either kind of event may come first, since each path checks what
 * the other has recorded. Mission markers come in two forms: one measures the terrain under its
 * waypoint, the other takes its height from altitude alone.
 */
#include "maps/globe/globe_markers.h"

#include "core/records/telemetry_values.h"
#include "core/records/wire_conversions.h"
#include "proto/entity.pb.h"

namespace Corvendale::Maps {

using namespace Engine;

Vec3 GlobeLineToGround::HomePosition(const Location& home) {
  homeGround.MoveTo(home);
  return homeGround.World();
}

// Measures the terrain at each new location.
class GlobeDroneLocationMarkerSpawner::EntityMarker : public GlobeLocationMarker<MapLocationMarker> {
 public:
  using GlobeLocationMarker::GlobeLocationMarker;

  void OnLocationChange(const Location& location) override {
    ground.PlaceAt(location);
    GlobeLocationMarker::OnLocationChange(location);
    // Hiding is repeated at each location, as the spawned marker may not have existed yet when the
    // flag was set.
    if (isHeardDirectly && spawnedMarker) spawnedMarker->SetActive(false);
  }

  // The drone is this headset's own, which the backend gives back: its own marker shows it already.
  void HideAsHeardDirectly() {
    isHeardDirectly = true;
    if (spawnedMarker) spawnedMarker->SetActive(false);
  }

 private:
  void Start() override {
    GlobeLocationMarker::Start();
    // The spawner passes the first location right after adding the component; applying the stored
    // one again covers the case where that came before Start.
    OnLocationChange(markerLocation);
  }

  bool isHeardDirectly = false;
};

void GlobeDroneLocationMarkerSpawner::Start() {
  listeners.OnEvent<EntityControlEvent>([this](const EntityControlEvent& command) { OnCommand(command); });
  listeners.OnTelemetry<DroneLocation>([this](const DroneLocation& drone) {
    // Only the first message from a drone gets past this line. If it has no marker yet,
    // SpawnEntityMarker finds the id in heardDirectly later.
    if (!heardDirectly.Hear(drone.EntityId).added) return;
    if (const auto found = markerCollection.find(drone.EntityId); found != markerCollection.end() && found->second) {
      found->second->HideAsHeardDirectly();
    }
  });
}

void GlobeDroneLocationMarkerSpawner::OnCommand(const EntityControlEvent& command) {
  using enum EntityControlAction;
  if (command.Action == Place || command.Action == PlaceFromAPI) {
    // A command without an id or a location is dropped, and an existing marker stays where it was.
    if (command.Id == Guid() || !command.Values || !command.Values->has_location()) return;
    SpawnEntityMarker(command.Id, ToLocation(command.Values->location()));
  } else if (command.Action == Destroy || command.Action == DestroyFromAPI) {
    // Taken out of the collection before it is destroyed; an unknown id yields an empty entry and
    // nothing happens.
    const auto entry = markerCollection.extract(Uuid::FromGuid(command.Id));
    if (entry) entry.mapped()->Owner().Destroy();
  } else if (command.Action == DestroyAll) {
    // The collection is already empty while the markers are destroyed. The ids heard directly are
    // kept, so such a drone is hidden again if it is placed anew.
    for (const auto& [id, marker] : std::exchange(markerCollection, {})) marker->Owner().Destroy();
  }
}

void GlobeDroneLocationMarkerSpawner::SpawnEntityMarker(const Guid& id, const Location& location) {
  // A new id gets an empty reference here, which the test below fills. A known id keeps its
  // marker, so placing it again only moves it.
  Ref<EntityMarker>& marker = markerCollection[Uuid::FromGuid(id)];
  if (!marker) {
    marker = Owner().AddChild(ToString(id)).Add<EntityMarker>(*map);
    marker->markerPrefab = markerPrefab;
    if (heardDirectly.Find(Uuid::FromGuid(id)) != nullptr) marker->HideAsHeardDirectly();
  }
  marker->OnLocationChange(location);
}

void GlobeMissionMarker::UpdatePosition() {
  ground.PlaceAt(waypoint.Location.ToLocation());
  Owner().SetLocalPosition(ground.Local(waypoint.Altitude));
  // Sizes are in the map's frame, so they are divided by its scale to keep zooming from enlarging
  // the marker.
  SetSize(GetDistanceInformedScaleFactor() / map->Scale(), GetAltitude() * map->WorldRelativeScale() / map->Scale());
  CheckIfMarkerOnMap();
}

void FlatPlacedMissionMarker::UpdatePosition() {
  const Object& globe = *Owner().Parent();
  const float scale = globe.LocalScale().x;
  // An altitude of 100 with a factor of 0.01 and a scale of 2 gives 0.5 here, which the parent's
  // scale turns back into 1. This height replaces the one GeoToWorld returned, so the terrain has
  // no part in it.
  const float height = GetAltitude() * markerAltitudeScaleFactor / scale;
  Owner().SetLocalPosition(
      WithY(globe.InverseTransformPoint(map->GeoToWorld(waypoint.Location.ToLocation(), true)), height));
  SetSize(GetDistanceInformedScaleFactor() / scale, height);
  CheckIfMarkerOnMap();
}

}  // namespace Corvendale::Maps
