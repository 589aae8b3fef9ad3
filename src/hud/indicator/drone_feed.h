#pragma once

#include <functional>
#include <optional>

#include "core/records/entities.h"
#include "engine/scene/object.h"
#include "services/events/drone_events.h"
#include "services/listeners.h"

namespace Corvendale::Hud {

// Ties the instruments on and below its object to one of several drones.
class DroneScope : public Engine::Component {
 public:
  explicit DroneScope(const Uuid& id) : id(id) {}

  const Uuid id;
};

// The drone of the DroneScope above an instrument, if there is one.
std::optional<EntityRecord> ScopedDrone(const Engine::Component& instrument);

// That drone's newest value, else the newest of any drone.
template <class T>
T CurrentValueFor(const Engine::Component& instrument) {
  const std::optional<EntityRecord> drone = ScopedDrone(instrument);
  if (drone) return Services::Get<ITelemetryListener2>().CurrentTelemetryValueOf<T>(drone->Id);
  return Services::CurrentTelemetryValue<T>();
}

// Where an instrument gets its telemetry: from its scoped drone alone, else from whichever drone reports.
// It only subscribes into the bag, and need not be kept.
class DroneFeed {
 public:
  DroneFeed(const Engine::Component& instrument, Listeners& listeners)
      : listeners(listeners), drone(ScopedDrone(instrument)) {}

  bool IsScoped() const { return drone.has_value(); }

  template <class T, class Callback>
  void On(Callback callback) const {
    if (drone) return listeners.OnTelemetryOf<T>(*drone, std::move(callback));
    listeners.OnTelemetry<T>(std::move(callback));
  }

  // The height that is shown: 0 for a drone that says it has landed.
  void OnAltitude(const std::function<void(const DroneAltitudeEvent&)>& callback) const;
  void OnIsEmulator(const std::function<void(bool)>& callback) const;

 private:
  Listeners& listeners;
  std::optional<EntityRecord> drone;
};

}  // namespace Corvendale::Hud
