#include "hud/indicator/drone_feed.h"

#include "core/records/telemetry_values.h"

namespace Corvendale::Hud {

std::optional<EntityRecord> ScopedDrone(const Engine::Component& instrument) {
  const auto* scope = instrument.Owner().GetInParents<DroneScope>();
  return scope != nullptr ? std::optional(EntityRecord(scope->id, 0)) : std::nullopt;
}

void DroneFeed::OnAltitude(const std::function<void(const DroneAltitudeEvent&)>& callback) const {
  if (!drone) return listeners.OnEvent<DroneAltitudeEvent>(callback);
  const auto tell = [id = drone->Id, callback] {
    const auto& hub = Services::Get<ITelemetryListener2>();
    const auto height = hub.CurrentTelemetryValueOf<AltitudeAgl>(id);
    const auto flying = hub.CurrentTelemetryValueOf<IsFlying>(id);
    const bool isLanded = flying.HasValue() && !flying.Value;
    callback(DroneAltitudeEvent(height.Timestamp, isLanded ? 0 : static_cast<float>(height.Value)));
  };
  On<AltitudeAgl>(tell);
  On<IsFlying>(tell);
}

void DroneFeed::OnIsEmulator(const std::function<void(bool)>& callback) const {
  if (drone) return callback(Services::Get<ITelemetryListener2>().EntityById<Vehicle2Entity>(drone->Id).IsEmulator);
  listeners.OnTelemetry<VehicleEntity>([callback](const VehicleEntity& vehicle) { callback(vehicle.IsEmulator); });
}

}  // namespace Corvendale::Hud
