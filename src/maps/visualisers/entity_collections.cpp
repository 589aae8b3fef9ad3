/*
 * Turns entities and missions that appear in the telemetry into spawn events on the bus, and their
 * disappearance into remove events. Each collection first checks the user's setting and registers
 * listeners only if it stays. The managers it then holds send the spawn event and, at Dispose, the
 * remove event.
 */
#include "maps/visualisers/entity_collections.h"

#include "core/records/telemetry_values.h"
#include "core/settings/user_data.h"
#include "telemetry/providers/mission_provider.h"

namespace Corvendale::Maps {

namespace {

template <class Reading>
void SendSpawnEvent(const Uuid& id, EntityVisualiserType type) {
  const auto last = Services::Get<ITelemetryListener2>().CurrentTelemetryValueOf<Reading>(id);
  Services::Send(EntityVisualiserSpawnEvent(id, last.HasValue() ? last.Value : Location(0, 0), type));
}

}  // namespace

bool KeepIfNewMarkerSystem(Engine::Component& component) {
  const bool isUsed = UserDataFile::Load().ExperimentalNewMarkerSystemUsed;
  if (!isUsed) component.Destroy();
  return isUsed;
}

// The reverse of the check above, and wider: it takes the whole object away, not just the
// component.
void ExperimentalFeatureActivitySetter::OnCreated() {
  if (UserDataFile::Load().ExperimentalNewMarkerSystemUsed) Owner().Destroy();
}

// The destructor does not call this, so whoever drops a manager must call it first, or the entity
// is never withdrawn.
void EntityManager::Dispose() {
  Services::Send(EntityVisualiserRemoveEvent(id, true));
  listeners.Dispose();
}

DroneEntityManager::DroneEntityManager(const Entity& entity) : EntityManager(entity.Id) {
  SendSpawnEvent<DroneLocation>(Id(), EntityVisualiserType::Drone);
}

PilotEntityManager::PilotEntityManager(const Entity& entity) : EntityManager(entity.Id) {
  SendSpawnEvent<RcLocation>(Id(), EntityVisualiserType::Pilot);
}

HomeEntityManager::HomeEntityManager(const Entity& entity) : EntityManager(entity.Id) {
  listeners.OnTelemetryOf<HomeLocation>(entity, [this](const HomeLocation& home) {
    // The first report sets the flag and goes on; later ones stop here, so a moved home sends no
    // second spawn event.
    if (std::exchange(isHomeSet, true)) return;
    Services::Send(EntityVisualiserSpawnEvent(Id(), home.Value, EntityVisualiserType::Home));
  });
}

MissionManager::MissionManager(const Mission& mission)
    : EntityManager(mission.MissionId), vehicleId(mission.VehicleId) {
  Services::Send(MissionVisualiserSpawnEvent(Id(), std::make_shared<const Mission>(mission)));
}

void MissionCollection::Start() {
  if (!KeepIfNewMarkerSystem(*this)) return;
  listeners += Services::Get<Telemetry::IMissionProvider>().OnMission(
      [this](const Mission& mission) { OnMissionChange(mission); });
  listeners.OnEntityGone<Vehicle2Entity>([this](const Vehicle2Entity& vehicle) { OnVehicleGone(vehicle.Id); });
}

void MissionCollection::OnMissionChange(const Mission& mission) {
  const auto known = std::ranges::find(managers, mission.MissionId, &MissionManager::Id);
  // A mission that is announced again only has its vehicle updated, so it is spawned once.
  if (known == managers.end()) {
    managers.push_back(std::make_unique<MissionManager>(mission));
  } else {
    (*known)->vehicleId = mission.VehicleId;
  }
}

void MissionCollection::OnVehicleGone(const Uuid& vehicleId) {
  const auto first = std::ranges::find(managers, vehicleId, &MissionManager::vehicleId);
  if (first == managers.end()) return;
  // The manager leaves the list before it sends its removal, so a handler that comes back here no
  // longer finds it.
  const std::unique_ptr<MissionManager> manager = std::move(*first);
  managers.erase(first);
  manager->Dispose();
}

}  // namespace Corvendale::Maps
