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

// The newest values of an instrument's scoped drone, else the newest of any drone. It looks for the scope once, at
// the first read, as a DroneFeed does when it is made: an instrument keeps its place below its drone's scope.
class DroneValues {
 public:
  explicit DroneValues(const Engine::Component& instrument) : instrument(instrument) {}

  template <class T>
  T Current() {
    if (!drone) drone = ScopedDrone(instrument);
    if (*drone) return Services::Get<ITelemetryListener2>().CurrentTelemetryValueOf<T>((*drone)->Id);
    return Services::CurrentTelemetryValue<T>();
  }

 private:
  const Engine::Component& instrument;
  std::optional<std::optional<EntityRecord>> drone;  // none until the first read
};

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
