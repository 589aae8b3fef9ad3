/*
 * Gives entities and missions their objects on one map when spawn events arrive. OnCreated finds
 * the map surface, subscribes both handlers and then announces the position source for this map.
 * Both handlers go through Spawn, which creates and places an object once for a given kind and id,
 * while initialising its visualiser is left to them. A null from Spawn ends the handling.
 */
#include "maps/visualisers/spawner.h"

#include "maps/visualisers/entity_collections.h"
#include "maps/visualisers/mission_visualiser.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

constexpr float kHomeAndPilotScale = 6;

}  // namespace

void EntityVisualiserSpawner::OnCreated() {
  if (!KeepIfNewMarkerSystem(*this)) return;
  map = Owner().Get<MapSurface>();
  listeners.OnEvent<MissionVisualiserSpawnEvent>(
      [this](const MissionVisualiserSpawnEvent& event) { SpawnMission(event); });
  listeners.OnEvent<EntityVisualiserSpawnEvent>(
      [this](const EntityVisualiserSpawnEvent& event) { SpawnEntity(event); });
  InitialiseSourceEvents();
}

void EntityVisualiserSpawner::InitialiseSourceEvents() const {
  if (type == MapType::Front) Services::Send(EntityPositionSourceEvent(type, frontMapPositionSource));
  if (type == MapType::Worldsize) Services::Send(EntityPositionSourceEvent(type, worldSizeMapPositionSource));
}

void EntityVisualiserSpawner::SpawnEntity(const EntityVisualiserSpawnEvent& event) {
  using enum EntityVisualiserType;
  if (event.Type != Drone && event.Type != Home && event.Type != Pilot) return;
  // On a front map with the default frontSpawnScale of 0.005, a drone keeps 0.005 and a home or
  // pilot gets 0.005 * 6 = 0.03.
  if (Object* instance = Spawn(event.Type, event.Id, event.Loc, event.Type == Drone ? 1 : kHomeAndPilotScale)) {
    Ref(instance->Get<EntityVisualiser>())->Initialise(event.Id, *map);
  }
}

void EntityVisualiserSpawner::SpawnMission(const MissionVisualiserSpawnEvent& event) {
  Object* instance = Spawn(event.Type, event.Id, map->Centre(), 1);
  if (instance == nullptr || type != MapType::Front || !event.Mission) return;
  if (auto* visualiser = instance->Get<SmallMapMissionVisualiser>()) {
    visualiser->Initialise(event.Id, *map, *event.Mission);
  }
}

Object* EntityVisualiserSpawner::Spawn(EntityVisualiserType kind, const Uuid& id, const Location& location,
                                       float scaleMultiplier) {
  const auto found = visualiserDict.find(kind);
  // The template is looked up first, so an id whose kind has none is not recorded as spawned.
  if (found == visualiserDict.end() || !spawned.emplace(kind, id).second) return nullptr;
  Object& instance = Instantiate(map->Content(), fmt::format("{} {}", EnumName(kind), id), found->second);
  // Has to precede Initialise, where SmallMapEntityVisualiser takes the scale it finds as its
  // default.
  if (type == MapType::Front) instance.SetLocalScale(frontSpawnScale * scaleMultiplier);
  instance.SetPosition(map->Place(location));
  return &instance;
}

}  // namespace Corvendale::Maps
