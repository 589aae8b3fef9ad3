#pragma once

#include "engine/scene/object.h"
#include "services/listeners.h"

namespace Corvendale::Panels {

// Flies an interceptor over whatever is in the way, dives onto the target and explodes there.
class DroneTargetMover : public Engine::Component {
 public:
  float speed = 6;             // m/s
  float acceleration = 3;      // m/s²
  float rotationSpeed = 120;   // degrees a second
  float raycastDistance = 10;  // metres that it looks ahead
  Engine::LayerMask obstacleLayerMask = Engine::LayerMask::All();
  Engine::Template explosionEffect;

  void FlyToTarget(const Engine::Vec3& target);

 private:
  void Update() override;
  Engine::Vec3 AdjustedDirection(float distance) const;
  void Explode();

  Engine::Vec3 targetPosition{};
  Engine::Vec3 currentVelocity{};
  bool isMoving = false;
  float currentSpeed = 0;
};

// Launches one more interceptor from its own place at every order to engage.
class DroneTargetController : public Engine::Component {
 public:
  Engine::Template interceptor;  // carries a DroneTargetMover
  // For FlyToTarget alone.
  Engine::Ref<DroneTargetMover> drone;
  Engine::Ref<Engine::Object> target;

  void FlyToTarget() const { drone->FlyToTarget(target->Position()); }

 private:
  void Start() override;

  Listeners listeners;
};

// Destroys its object when its time is up.
class ExplosionEffect : public Engine::Component {
 public:
  explicit ExplosionEffect(float lifeTime) : lifeTime(lifeTime) {}

  float lifeTime;  // seconds

 private:
  void Start() override { StartTask(Expire()); }
  Task<> Expire();
};

// Publishes its object's position as the emulated drone's, in every frame.
class EmulatedDroneTargerEmitter : public Engine::Component {
 private:
  void LateUpdate() override;
};

// Keeps its object at the emulated drone's position, or at its target's if it has one.
class EmulationTargetFollower : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> target;

 private:
  void Start() override;
  void LateUpdate() override;

  Listeners listeners;
};

}  // namespace Corvendale::Panels
