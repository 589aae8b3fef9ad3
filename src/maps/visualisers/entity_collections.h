#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/records/entities.h"
#include "engine/scene/object.h"
#include "services/events/entity_events.h"
#include "services/listeners.h"

// The first stage of the per-entity marker system: a manager for each drone, home, pilot and mission that the
// telemetry reports, which announces it on the bus.

namespace Corvendale::Maps {

// Destroys a component of the per-entity system unless the user's settings select that system. True if it stays.
bool KeepIfNewMarkerSystem(Engine::Component& component);

// Marks an object of the older marker system, and destroys it if the user's settings select the per-entity one.
class ExperimentalFeatureActivitySetter : public Engine::Component {
 private:
  void OnCreated() override;
};

// Announces one entity, and withdraws it at Dispose.
class EntityManager {
 public:
  EntityManager(const EntityManager&) = delete;
  EntityManager& operator=(const EntityManager&) = delete;

  const Uuid& Id() const { return id; }
  void Dispose();

 protected:
  explicit EntityManager(const Uuid& id) : id(id) {}
  ~EntityManager() = default;

  Listeners listeners;

 private:
  Uuid id;
};

// Announces its drone at once; at 0°, 0° if it has no location yet.
class DroneEntityManager : public EntityManager {
 public:
  using Entity = Vehicle2Entity;
  explicit DroneEntityManager(const Entity& entity);
};

// The same for a remote controller.
class PilotEntityManager : public EntityManager {
 public:
  using Entity = RCEntity;
  explicit PilotEntityManager(const Entity& entity);
};

// Announces a drone's home once, when the drone first reports it.
class HomeEntityManager : public EntityManager {
 public:
  using Entity = Vehicle2Entity;
  explicit HomeEntityManager(const Entity& entity);

 private:
  bool isHomeSet = false;
};

// Announces its mission at once, under the mission's id.
class MissionManager : public EntityManager {
 public:
  explicit MissionManager(const Mission& mission);

  Uuid vehicleId;
};

// Keeps a manager for every entity of the manager's kind.
template <class Manager>
class EntityCollection : public Engine::Component {
 public:
  void RemoveEntity(const Uuid& id) {
    if (const auto removed = managers.extract(id)) removed.mapped().Dispose();
  }

 private:
  using Entity = typename Manager::Entity;

  void Start() override {
    if (!KeepIfNewMarkerSystem(*this)) return;
    listeners.OnEntityAppear<Entity>([this](const Entity& entity) { managers.try_emplace(entity.Id, entity); });
    listeners.OnEntityGone<Entity>([this](const Entity& entity) { RemoveEntity(entity.Id); });
  }

  std::map<Uuid, Manager> managers;
  Listeners listeners;
};

using DroneEntityCollection = EntityCollection<DroneEntityManager>;
using HomeEntityCollection = EntityCollection<HomeEntityManager>;
using PilotEntityCollection = EntityCollection<PilotEntityManager>;

// Keeps a manager for every mission that was ever announced.
class MissionCollection : public Engine::Component {
 public:
  // Withdraws the oldest of the vehicle's missions.
  void OnVehicleGone(const Uuid& vehicleId);

 private:
  void Start() override;
  void OnMissionChange(const Mission& mission);

  std::vector<std::unique_ptr<MissionManager>> managers;  // in the order of arrival
  Listeners listeners;
};

}  // namespace Corvendale::Maps
