#pragma once

#include <map>

#include "core/tools/bounded_map.h"
#include "maps/globe/globe_surface.h"
#include "maps/markers/line_to_ground.h"
#include "maps/markers/location_markers.h"
#include "maps/markers/mission_markers.h"
#include "services/events/entity_events.h"

// The flat maps' markers, stood on a globe's terrain. Their switchers and rim pointers serve both as they are.

namespace Corvendale::Maps {

// A location marker that finds the terrain's height when the map opens, and keeps it as it moves. A unit of its
// symbol is a metre of the map.
template <class FlatMarker>
class GlobeLocationMarker : public FlatMarker {
 public:
  explicit GlobeLocationMarker(GlobeMapSurface& surface) : ground(surface, [this] { UpdateLocation(); }) {
    this->map = surface;
  }

 protected:
  void UpdateLocation() override {
    ground.MoveTo(this->markerLocation);
    if (!this->spawnedMarker || !ground.HasLocation()) return;
    this->spawnedMarker->SetLocalPosition(ground.Local());
    this->spawnScale = this->map->WorldRelativeScale();
    this->UpdateMarkerSize();
  }

  TerrainPoint ground;
};

using GlobeDroneLocationMarker = GlobeLocationMarker<DroneLocationMarker>;
using GlobeHomeLocationMarker = GlobeLocationMarker<HomeLocationMarker>;
using GlobePilotLocationMarker = GlobeLocationMarker<PilotLocationMarker>;

// Ends the line from home on the terrain.
class GlobeLineToGround : public LineToGround {
 public:
  explicit GlobeLineToGround(GlobeMapSurface& surface) : homeGround(surface, [] {}) {}

 private:
  Engine::Vec3 HomePosition(const Location& home) override;

  TerrainPoint homeGround;
};

// Shows the drones that other devices report, each on the terrain under it, but for those that this headset hears
// itself, which the backend gives back as well and which their own markers show already.
class GlobeDroneLocationMarkerSpawner : public Engine::Component {
 public:
  Engine::Ref<GlobeMapSurface> map;
  Engine::Template markerPrefab;

  // As many as the telemetry hub keeps entities of one kind: beyond them, the drone heard of longest ago is forgotten,
  // and a marker that the backend has made for it since shows.
  static constexpr std::size_t kMostHeardDirectly = 10'000;

 private:
  class EntityMarker;

  void Start() override;
  void OnCommand(const EntityControlEvent& command);
  void SpawnEntityMarker(const Guid& id, const Location& location);

  std::map<Uuid, Engine::Ref<EntityMarker>> markerCollection;
  BoundedMap<Uuid, bool> heardDirectly{kMostHeardDirectly};  // drones whose telemetry this headset receives itself
  Listeners listeners;
};

// A waypoint at its altitude above the terrain. The altitude counts in either mode; the pole shows only one above the
// ground.
class GlobeMissionMarker : public MissionMarker {
 public:
  explicit GlobeMissionMarker(GlobeMapSurface& surface) : ground(surface, [this] { UpdatePosition(); }) {}

  void UpdatePosition() override;

 private:
  TerrainPoint ground;
};

// A waypoint that is kept under a georeference, but placed by a flat map that lies over the globe. Its controller is
// on the georeference's object, with the flat map as its `map` and `useMapBoxAsParent` off.
class FlatPlacedMissionMarker : public MissionMarker {
 public:
  void UpdatePosition() override;
};

}  // namespace Corvendale::Maps
