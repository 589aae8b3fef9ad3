/*
 * Picks where an instrument's telemetry comes from: the one drone named by a DroneScope above it,
 * or whichever drone reports when there is none. The choice falls when the feed is made, and each
 * subscription then follows it. The scoped path has to merge height and flying state itself, while
 * the other takes ready-made events.
 */
#include "hud/indicator/drone_feed.h"

#include <memory>

#include "core/records/telemetry_values.h"

namespace Corvendale::Hud {

std::optional<EntityRecord> ScopedDrone(const Engine::Component& instrument) {
  const auto* scope = instrument.Owner().GetInParents<DroneScope>();
  return scope != nullptr ? std::optional(EntityRecord(scope->id, 0)) : std::nullopt;
}

void DroneFeed::OnAltitude(const std::function<void(const DroneAltitudeEvent&)>& callback) const {
  if (!drone) return listeners.OnEvent<DroneAltitudeEvent>(callback);
  // The newest of each series, as each arrives, rather than looked up in the hub every time. Both usually come in one
  // envelope, and the second then often tells nothing new.
  struct Heard {
    AltitudeAgl height;
    IsFlying flying;
    std::optional<DroneAltitudeEvent> told;
  };
  const auto& hub = Services::Get<ITelemetryListener2>();
  // Starting from the hub's values lets the first new height be judged by a flying state that came
  // earlier. Both handlers share this state, which lives on after the call through their copies of
  // the pointer.
  const auto heard = std::make_shared<Heard>(Heard{.height = hub.CurrentTelemetryValueOf<AltitudeAgl>(drone->Id),
                                                   .flying = hub.CurrentTelemetryValueOf<IsFlying>(drone->Id)});
  const auto tell = [heard, callback] {
    // Without word on flying, the height stands. A height of 12 with flying false is told as 0.
    const bool isLanded = heard->flying.HasValue() && !heard->flying.Value;
    const DroneAltitudeEvent altitude(heard->height.Timestamp, isLanded ? 0 : static_cast<float>(heard->height.Value));
    // Still empty at the first arrival, so that one gets through.
    if (heard->told == altitude) return;
    heard->told = altitude;
    callback(altitude);
  };
  On<AltitudeAgl>([heard, tell](const AltitudeAgl& height) {
    heard->height = height;
    tell();
  });
  On<IsFlying>([heard, tell](const IsFlying& flying) {
    heard->flying = flying;
    tell();
  });
}

void DroneFeed::OnIsEmulator(const std::function<void(bool)>& callback) const {
  // A scoped drone is answered once, within the call itself.
  if (drone) return callback(Services::Get<ITelemetryListener2>().EntityById<Vehicle2Entity>(drone->Id).IsEmulator);
  listeners.OnTelemetry<VehicleEntity>([callback](const VehicleEntity& vehicle) { callback(vehicle.IsEmulator); });
}

}  // namespace Corvendale::Hud
