/*
 * Turns telemetry and the head's position into three published values: the height to show, the
 * place on earth of the world origin, and the user's location. The components share no fields and
 * meet through events: the origin that OriginCalculator sends is one of the two things
 * UserLocationCalculator needs, with true north, before it can work from the head. The height goes
 * out in the frame's early phase, the origin when a location or velocity arrives, and the user's
 * location from a task that wakes every tenth of a second.
 */
#include "ui/calibration/calculators.h"

#include <cmath>
#include <utility>

#include "core/logging/engine_log.h"
#include "engine/scene/scene.h"
#include "services/events/calibration_events.h"
#include "services/events/drone_events.h"
#include "ui/calibration/world_root.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr double kUserLocationSeconds = 0.1;
constexpr float kUserMovedMetres = 0.2F;

}  // namespace

void FlightAltitudeCalculator::Start() {
  listeners.OnTelemetry<ObservedAltitude>([this] { calculateNext = true; });
  listeners.OnTelemetry<AltitudeAgl>([this](const AltitudeAgl& height) {
    altitudeAgl = height;
    calculateNext = true;
  });
  listeners.OnTelemetry<IsFlying>([this](const IsFlying& flying) {
    isLanded = !flying.Value;
    calculateNext = true;
  });
  listeners += Scene::Current().On(Phase::EarlyUpdate, [this] { Publish(); });
}

void FlightAltitudeCalculator::Publish() {
  // Clearing the flag in the same step folds several telemetry values that came since the last
  // frame into one event.
  if (!std::exchange(calculateNext, false)) return;
  Services::Send(DroneAltitudeEvent(altitudeAgl.Timestamp, isLanded ? 0 : static_cast<float>(altitudeAgl.Value)));
}

void OriginCalculator::Start() {
  // A new placement starts the sum afresh. Nothing is sent here: the next location or velocity
  // calls Estimate, which then publishes the location held, even if it came while the origin was
  // locked.
  const auto unlock = [this] {
    cumulativeVelocity = 0;
    homeLocked = false;
    originToPublish = true;
  };
  listeners.OnEvent<WorldOriginPositionEvent>(unlock);
  listeners.OnTelemetry<DroneLocation>([this](const DroneLocation& value) {
    location = value;
    originToPublish = true;
    Estimate();
  });
  listeners.OnTelemetry<DroneVelocity>([this](const DroneVelocity& value) {
    velocity = value;
    Estimate();
  });
  listeners.OnTelemetry<IsArmed>([this](const IsArmed& armed) { isArmed = armed.Value; });
  listeners.OnTelemetry<IsFlying>([this](const IsFlying& flying) { isFlying = flying.Value; });
}

void OriginCalculator::Estimate() {
  if (homeLocked) return;
  // Estimate also runs for locations, so the timestamp keeps one velocity from being added twice.
  if (isArmed && isFlying && velocity.Timestamp > lastVelocityEstimateTs) {
    // One speed that is not a number would spoil the sum, and the origin would fly along with the drone.
    const double speed = std::hypot(velocity.Value.X, velocity.Value.Y);
    if (std::isfinite(speed)) cumulativeVelocity += speed;
    lastVelocityEstimateTs = velocity.Timestamp;
  }
  if (!location.HasValue()) return;
  // With the default of 0.1, speeds of 0.06 and 0.05 add up to 0.11 and lock the origin. A
  // location still waiting is sent below in this same call; later calls return at the top.
  homeLocked = cumulativeVelocity > movementRequired;
  if (!std::exchange(originToPublish, false)) return;
  Services::Send(OriginLocationEvent(location.Value));
}

void UserLocationCalculator::Start() {
  const auto roots = Scene::Current().Root().AllInChildren<WorldRootPositioner>();
  if (roots.empty()) return EngineLog::Error("Could not find world root");
  if (roots.size() > 1) return EngineLog::Error("Found more than one potential world root");
  worldRoot = roots.front()->Owner();

  listeners.OnEvent<OriginLocationEvent>([this](const OriginLocationEvent& event) {
    currentOriginMercator = event.Origin.ToMercator();
    calculationBaseChanged = true;
  });
  listeners.OnEvent<TrueNorthDegEvent>([this] { hasTrueNorth = calculationBaseChanged = true; });
  listeners.OnTelemetry<RcLocation>([this](const RcLocation& location) { currentRcLocation = location; });
  StartTask(Run());
}

Task<> UserLocationCalculator::Run() {
  for (;;) {
    Compute();
    co_await WaitSeconds(kUserLocationSeconds);
  }
}

void UserLocationCalculator::Compute() {
  if (!hasTrueNorth || !currentOriginMercator.HasValue()) {
    if (currentRcLocation.HasValue()) Services::Send(UserLocationEvent(currentRcLocation.Value));
    return;
  }
  const Vec3 head = Head().Position();
  // The distance is from the last published place, not from the last check, so slow steps add up:
  // 0.15 m sends nothing, a further 0.1 m the same way does. A new origin or true north sends at
  // once, even for a head at rest.
  if (!calculationBaseChanged && Distance(head, lastEventCameraPosition) <= kUserMovedMetres) return;
  lastEventCameraPosition = head;
  calculationBaseChanged = false;
  const Vec3 local = worldRoot->InverseTransformPoint(head);
  Services::Send(UserLocationEvent(LocationCartesian(local.x, local.z, currentOriginMercator).ToLocation()));
}

}  // namespace Corvendale::Ui
