/*
 * Launches an interceptor for each engage order, flies it to a fixed point and destroys it there;
 * it also passes an emulated target's position between objects. Update does nothing until
 * FlyToTarget has been called. From then on, each frame takes a course from AdjustedDirection,
 * eases speed and velocity towards it and moves. The point is copied from the order, so a target
 * that moves on is not followed.
 */
#include "panels/pointing/target_engagement.h"

#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "services/events/demo_events.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

// Distances to the target.
constexpr float kClimbBeyondMetres = 8;
constexpr float kDiveWithinMetres = 6;
constexpr float kBrakeWithinMetres = 5;
constexpr float kArrivalMetres = 1;

// Heights above the target.
constexpr float kCruiseHeightMetres = 5;
constexpr float kDiveAboveMetres = 1;

constexpr Vec3 kClimbBias{0, 1.5F, 0};
constexpr Vec3 kDiveBias{0, -0.8F, 0};
constexpr float kCruiseSlopeShare = 0.3F;
constexpr float kArrivalSpeed = 0.5F;  // m/s
constexpr float kSteeringPerSecond = 4;
constexpr float kShortestHeading = 0.1F;

Object& InstantiateAt(const Vec3& position, std::string name, const Template& build) {
  Object& created = Instantiate(Scene::Current().Root(), std::move(name), build);
  created.SetPosition(position);
  return created;
}

}  // namespace

void DroneTargetMover::FlyToTarget(const Vec3& target) {
  targetPosition = target;
  isMoving = true;
  currentSpeed = 0;
}

void DroneTargetMover::Update() {
  if (!isMoving) return;
  const float distance = Distance(Owner().Position(), targetPosition);
  const Vec3 direction = AdjustedDirection(distance);
  // With a speed of 10, a distance of 2.5 m gives the midpoint of 0.5 and 10, which is 5.25 m/s.
  // The floor of 0.5 keeps the craft from stalling short of the target.
  const float wantedSpeed = Lerp(kArrivalSpeed, speed, distance / kBrakeWithinMetres);
  currentSpeed = MoveTowards(currentSpeed, wantedSpeed, acceleration * Time::Delta());
  currentVelocity = Lerp(currentVelocity, direction * currentSpeed, Time::EasedShare(1 / kSteeringPerSecond));
  Owner().SetPosition(Owner().Position() + currentVelocity * Time::Delta());
  if (Length(direction) >= kShortestHeading) {
    const Quat heading = Euler(0, Heading(direction), 0);
    Owner().SetRotation(RotateTowards(Owner().Rotation(), heading, rotationSpeed * Time::Delta()));
  }
  if (distance < kArrivalMetres) Explode();
}

Vec3 DroneTargetMover::AdjustedDirection(float distance) const {
  const Vec3 position = Owner().Position();
  const Vec3 straight = Normalized(targetPosition - position);
  const float height = position.y - targetPosition.y;
  if (distance > kClimbBeyondMetres) {
    // Looking no further than to the target's doorstep, or the ground that it lies on would count as an obstacle.
    const float lookAhead = std::min(raycastDistance, distance - kArrivalMetres);
    // The bias turns a level course of (1, 0, 0) into about (0.55, 0.83, 0): a steep climb that
    // still closes in.
    if (height < kCruiseHeightMetres || Raycast({position, straight}, obstacleLayerMask, lookAhead)) {
      return Normalized(straight + kClimbBias);
    }
  }
  // Between 6 and 8 m neither bias applies, and a craft no more than 1 m above the target is not
  // pushed down further.
  if (distance < kDiveWithinMetres && height > kDiveAboveMetres) return Normalized(straight + kDiveBias);
  // Keeps 30% of the slope: a straight course of (0.8, -0.6, 0) becomes (0.94, -0.18, 0). The
  // result is not normalised, so a sloping course is flown slightly below currentSpeed.
  return Lerp(Normalized(WithY(straight, 0)), straight, kCruiseSlopeShare);
}

void DroneTargetMover::Explode() {
  isMoving = false;
  // The effect hangs from the scene root, not from the craft, which is destroyed next.
  if (explosionEffect) InstantiateAt(Owner().Position(), "Explosion", explosionEffect);
  Owner().Destroy();
}

void DroneTargetController::Start() {
  listeners.OnEvent<TargetEngageEvent>([this](const TargetEngageEvent& order) {
    InstantiateAt(Owner().Position(), "Interceptor", interceptor).Get<DroneTargetMover>()->FlyToTarget(order.Position);
  });
}

Task<> ExplosionEffect::Expire() {
  co_await WaitSeconds(lifeTime);
  Owner().Destroy();
}

void EmulatedDroneTargerEmitter::LateUpdate() { Services::Send(EmulatedDroneTargetEvent(Owner().Position())); }

void EmulationTargetFollower::Start() {
  listeners.OnEvent<EmulatedDroneTargetEvent>([this](const EmulatedDroneTargetEvent& event) {
    // An assigned target takes precedence: events move this object only without one, and otherwise
    // LateUpdate copies the target's position.
    if (!target) Owner().SetPosition(event.PositionTarget);
  });
}

void EmulationTargetFollower::LateUpdate() {
  if (target) Owner().SetPosition(target->Position());
}

}  // namespace Corvendale::Panels
