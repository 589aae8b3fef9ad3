#pragma once

#include <map>

#include "maps/world_markers/world_marker.h"
#include "services/events/marker_events.h"

namespace Corvendale::Maps {

// The base of whatever keeps one map's world markers: it obeys the commands to place and to remove.
class WorldMarkerCollection : public Engine::Component {
 public:
  Engine::Ref<MapSurface> map;
  Engine::Template markerPrefab;
  bool obeysBackend = true;  // off: the backend neither places markers nor removes them

  // Null if there is none.
  Engine::Object* Find(const Guid& id) const;
  std::size_t Count() const { return markerCollection.size(); }

 protected:
  void Start() override;
  virtual void OnCommand(const WorldMarkerControlEvent& command);
  // Makes or moves a marker. The location has a value.
  virtual void PlaceMarker(const Location& location, const Guid& id) = 0;
  virtual void DestroyMarker(const Guid& id);
  void DestroyMarkers();
  // A new object from the template, on the map and in the collection.
  Engine::Object& AddMarker(const Guid& id);
  void Keep(const Guid& id, Engine::Object& marker) { markerCollection[Uuid::FromGuid(id)] = marker; }

  bool areInfosVisible = false;
  Listeners listeners;

 private:
  std::map<Uuid, Engine::Ref<Engine::Object>> markerCollection;
};

// The world markers of the front map, and the fresh one that waits on a plate beside it. The template adds a
// WorldMarkerPointerSwitcher and a MarkerInfoManager.
class MarkerSpawnManager : public WorldMarkerCollection {
 public:
  Engine::Ref<Engine::Object> spawner;  // the waiting marker's parent
  Engine::Ref<Engine::Object> spawnPlate;
  Engine::Quat defaultRotation = Engine::Euler(-11, 0, 0);  // of both, while the big map is hidden

  const Engine::Ref<WorldMarkerPointerSwitcher>& WaitingMarker() const { return spawnedMarker; }

 private:
  void Start() override;
  void OnCommand(const WorldMarkerControlEvent& command) override;
  void PlaceMarker(const Location& location, const Guid& id) override;
  void DestroyMarker(const Guid& id) override;

  WorldMarkerPointerSwitcher& Initialise(Engine::Object& marker, const Guid& id) const;
  void SpawnMarker();
  void CreateUnderDrone(const Location& location);
  void ShowWaitingMarker();

  Engine::Ref<WorldMarkerPointerSwitcher> spawnedMarker;
  bool initialSpawned = false;
};

// The world markers of the world-size map. The template adds a MarkerInfoManager.
class WorldMarkersManager : public WorldMarkerCollection {
 public:
  WorldMarkersManager() { obeysBackend = false; }

 protected:
  void Start() override;
  void PlaceMarker(const Location& location, const Guid& id) override;
};

}  // namespace Corvendale::Maps
