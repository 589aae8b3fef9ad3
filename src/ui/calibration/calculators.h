#pragma once

#include <cstdint>

#include "core/records/telemetry_values.h"
#include "engine/scene/object.h"
#include "services/listeners.h"

namespace Corvendale::Ui {

// Publishes the height that the displays show, at most once a frame: 0 while the drone is known to be on the ground.
class FlightAltitudeCalculator : public Engine::Component {
 private:
  void Start() override;
  void Publish();

  AltitudeAgl altitudeAgl;
  bool isLanded = false;
  bool calculateNext = false;
  Listeners listeners;
};

// Publishes where on earth the world origin lies: the drone's location, until the drone first moves off the place
// where the user put it.
class OriginCalculator : public Engine::Component {
 public:
  double movementRequired = 0.1;  // the sum of the horizontal speeds, in m/s, that freezes the origin

 private:
  void Start() override;
  void Estimate();

  bool isArmed = false;
  bool isFlying = false;
  double cumulativeVelocity = 0;
  bool homeLocked = false;
  DroneLocation location;
  DroneVelocity velocity;
  std::uint64_t lastVelocityEstimateTs = 0;
  // A location, or a new placement, that no origin has been published for yet. A velocity of the same envelope
  // then does not publish the same location again; timestamps cannot tell, since a sender may leave them out.
  bool originToPublish = false;
  Listeners listeners;
};

// Publishes the user's location: from the head's place in the calibrated world, and until then the controller's.
class UserLocationCalculator : public Engine::Component {
 private:
  void Start() override;
  Task<> Run();
  void Compute();

  Engine::Ref<Engine::Object> worldRoot;
  bool hasTrueNorth = false;
  LocationMercator currentOriginMercator;
  RcLocation currentRcLocation;
  Engine::Vec3 lastEventCameraPosition{};
  bool calculationBaseChanged = false;
  Listeners listeners;
};

}  // namespace Corvendale::Ui
