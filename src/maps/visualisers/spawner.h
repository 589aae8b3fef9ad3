#pragma once

#include <map>
#include <set>
#include <utility>

#include "maps/map_surface.h"
#include "services/events/entity_events.h"

namespace Corvendale::Maps {

// Gives each announced entity a visualiser on one map. It stands on the object of that map's surface.
class EntityVisualiserSpawner : public Engine::Component {
 public:
  explicit EntityVisualiserSpawner(MapType type) : type(type) {}

  // Each adds an EntityVisualiser. A kind without a template is not shown on this map.
  std::map<EntityVisualiserType, Engine::Template> visualiserDict;
  PositionSource frontMapPositionSource = PositionSource::Direct;
  PositionSource worldSizeMapPositionSource = PositionSource::Smoothed;
  float frontSpawnScale = 0.005F;  // the frame's units to a metre of height, at the map's first zoom

 private:
  void OnCreated() override;

  void InitialiseSourceEvents() const;
  void SpawnEntity(const EntityVisualiserSpawnEvent& event);
  void SpawnMission(const MissionVisualiserSpawnEvent& event);
  // Null if the kind has no template, or if the id was spawned before, even if it has been removed since.
  Engine::Object* Spawn(EntityVisualiserType kind, const Uuid& id, const Location& location, float scaleMultiplier);

  MapType type;
  Engine::Ref<MapSurface> map;
  std::set<std::pair<EntityVisualiserType, Uuid>> spawned;
  Listeners listeners;
};

}  // namespace Corvendale::Maps
