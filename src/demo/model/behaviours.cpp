/*
 * Turns telemetry, events and time into the motion, lights and sound of a drone model. Listeners
 * set up in Initialize store the newest values and mark or compute targets, and DoUpdate eases the
 * model towards them frame by frame. The audio behaviour gets the rotor speed through a function,
 * so the rotors should step before it if the sound is to match the same frame.
 */
#include "demo/model/behaviours.h"

#include <cmath>

#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "services/motion_vectors.h"
#include "ui/behaviours/demo_support.h"

namespace Corvendale::Demo {

using namespace Engine;

namespace {

constexpr float kRotorSpeedSmoothSeconds = 0.4F;
constexpr float kRotorSpeedSmoothThreshold = 0.001F;
constexpr float kArmedOnGroundRotorSpeed = 0.7F;
constexpr float kLinearDragPerSecond = 0.7F;
constexpr float kRotorSpeedPerDegPerSecond = 0.002F;  // of the drone's own turning
constexpr float kGravity = 9.81F;
constexpr float kHoverRotorDegPerSecond = 1800;
constexpr std::uint64_t kShortestAttitudeStepMs = 5;

constexpr double kBackLightOnSeconds = 0.1;
constexpr double kBackLightOffSeconds = 1.6;
constexpr Color kBackLightOnColor{0, 1, 0, 1};
constexpr Color kFrontLightColor{1, 0, 0, 1};

constexpr float kRotationSmoothSeconds = 0.2F;

// Reorders the axes and flips the vertical one, as a positive telemetry Z points down: X 1, Y 2, Z
// 3 becomes {2, -3, 1}.
Vec3 InScene(const DroneVelocity& velocity) { return {velocity.Value.Y, -velocity.Value.Z, velocity.Value.X}; }

}  // namespace

void DroneModelRotorBehaviour::Initialize(DroneModelInfo& model) {
  rotors = model.rotors;
  listeners.OnTelemetry<IsArmed>([this](const IsArmed& armed) {
    // The exchange stores the new value and yields the old one, so only a change marks the target.
    // The |= keeps a mark that another listener has set since the last step.
    targetRotorSpeedNeedsUpdate |= std::exchange(isArmed, armed.Value) != armed.Value;
  });
  listeners.OnTelemetry<IsFlying>([this](const IsFlying& flying) {
    targetRotorSpeedNeedsUpdate |= std::exchange(isFlying, flying.Value) != flying.Value;
  });
  listeners.OnTelemetry<DroneVelocity>([this](const DroneVelocity& velocity) {
    // Samples are stored on the ground too, so that the first target in flight already has a pair
    // to compare.
    velocities.Push(velocity);
    targetRotorSpeedNeedsUpdate |= isArmed && isFlying;
  });
  listeners.OnTelemetry<DroneAttitude>([this](const DroneAttitude& attitude) {
    // The turn is divided by the time between samples, so tiny steps would magnify noise: 0.1
    // degrees over 2 ms would read as 50 degrees per second and add 0.1 to the speed.
    if (attitude.Timestamp - attitudes.latest.Timestamp < kShortestAttitudeStepMs) return;
    attitudes.Push(attitude);
    targetRotorSpeedNeedsUpdate |= isArmed && isFlying;
  });
}

void DroneModelRotorBehaviour::DoUpdate() {
  if (targetRotorSpeedNeedsUpdate) UpdateNormalizedTargetRotorSpeed();
  // Easing alone would only creep towards the target. Snapping within the threshold lets the speed
  // reach exactly 0, which ends the spinning here and lets the audio behaviour report the stop.
  const bool settled = std::abs(normalizedTargetRotorSpeed - NormalizedRotorSpeed) <= kRotorSpeedSmoothThreshold;
  NormalizedRotorSpeed =
      settled ? normalizedTargetRotorSpeed
              : Lerp(NormalizedRotorSpeed, normalizedTargetRotorSpeed, Time::EasedShare(kRotorSpeedSmoothSeconds));
  if (NormalizedRotorSpeed <= 0) return;

  const float turn = NormalizedRotorSpeed * kHoverRotorDegPerSecond * Time::Delta();
  // The angle is kept within one turn so that it does not lose precision as it grows. At hover
  // speed a frame of 0.02 seconds adds 36 degrees.
  currentLocalRotorRotation = Repeat(currentLocalRotorRotation + turn, 360);
  for (const auto& [rotor, direction] : rotors) {
    const float sign = direction == RotationDirection::Clockwise ? 1 : -1;
    rotor->SetLocalRotation(Euler(0, sign * currentLocalRotorRotation, 0));
  }
}

void DroneModelRotorBehaviour::UpdateNormalizedTargetRotorSpeed() {
  targetRotorSpeedNeedsUpdate = false;
  const float armedSpeed = isFlying ? GetInFlightNormalizedTargetRotorSpeed() : kArmedOnGroundRotorSpeed;
  // The smoothed speed would never recover from one sample that is not a number.
  if (!isArmed || std::isfinite(armedSpeed)) normalizedTargetRotorSpeed = isArmed ? armedSpeed : 0;
}

// Thrust grows with the square of the rotor speed, and must make up for gravity, drag and every change of velocity.
float DroneModelRotorBehaviour::GetInFlightNormalizedTargetRotorSpeed() const {
  // Hover speed is the answer until there are two velocity samples in order of time.
  float speed = 1;
  if (const float seconds = velocities.SecondsApart(); seconds > 0) {
    // The velocity the drone would have by now without thrust: drag shrinks the old one and
    // gravity pulls it down. What the measured velocity has beyond this came from the rotors. A
    // steady hover yields exactly kGravity and so speed 1, while speeding up at 9.81 upwards from
    // rest yields about 1.41.
    const Vec3 coasting =
        InScene(velocities.previous) * std::exp(-kLinearDragPerSecond * seconds) + kDown * kGravity * seconds;
    speed = std::sqrt(Length((InScene(velocities.latest) - coasting) / seconds) / kGravity);
  }
  if (const float seconds = attitudes.SecondsApart(); seconds > 0) {
    // Turning adds to the speed whatever its direction: 90 degrees per second adds 0.18.
    const float turn = Angle(ToQuaternion(attitudes.previous.Value), ToQuaternion(attitudes.latest.Value));
    speed += turn / seconds * kRotorSpeedPerDegPerSecond;
  }
  return speed;
}

void DroneModelLightBehaviour::Initialize(DroneModelInfo& model) {
  colorProperty = model.lightSettings.lightColorPropertyName;
  for (const Ref<Renderer>& light : model.lightSettings.lights) {
    // The side is judged in the model's own axes, so the way it faces in the scene does not
    // matter. A light exactly in the middle counts as a back light. Front lights get their colour
    // once, here.
    if (model.positionTransform->InverseTransformPoint(light->Owner().Position()).z > 0) {
      light->material.values.Set(colorProperty, kFrontLightColor);
    } else {
      backLights.push_back(light);
    }
  }
  // Already due, so the first step turns the back lights on.
  nextBackLightBlinkActionTime = Time::Now();
}

void DroneModelLightBehaviour::DoUpdate() {
  if (Time::Now() >= nextBackLightBlinkActionTime) SetBackLightsOnState(!backLightsCurrentlyOn);
}

void DroneModelLightBehaviour::SetBackLightsOnState(bool on) {
  for (const Ref<Renderer>& light : backLights) {
    light->material.values.Set(colorProperty, on ? kBackLightOnColor : kBlack);
  }
  backLightsCurrentlyOn = on;
  // Counting from the planned time, not from now, keeps frame lengths from stretching the rhythm:
  // on at 10.0, off at 10.1, on again at 11.7.
  nextBackLightBlinkActionTime += on ? kBackLightOnSeconds : kBackLightOffSeconds;
}

void DroneModelAudioBehaviour::Initialize(DroneModelInfo& model) {
  settings = model.audioSettings;
  source = model.positionTransform;
}

void DroneModelAudioBehaviour::DoUpdate() {
  const float speed = rotorSpeed();
  if (Approximately(speed, currentRotationSpeed)) return;
  setRotorSpeedEvent.InvokeWithValue(speed, source);
  currentRotationSpeed = speed;
  // The start and stop sounds go out only when the speed leaves or reaches 0, not at each change
  // of speed.
  if (const bool moving = speed > 0; std::exchange(rotorsCurrentlyMoving, moving) != moving) {
    (moving ? settings.rotorsStartedEvent : settings.rotorsStoppedEvent).Invoke(source);
  }
}

void DroneModelRotationBehaviour::Initialize(DroneModelInfo& model) {
  rotationTransform = model.rotationTransform;
  listeners.OnTelemetry<DroneAttitude>([this](const DroneAttitude& value) {
    attitude = value;
    CalculateTargetRotation();
  });
  listeners.OnEvent<TrueNorthDegEvent>([this](const TrueNorthDegEvent& north) {
    trueNorthDeg = north.Degrees;
    CalculateTargetRotation();
  });
}

void DroneModelRotationBehaviour::CalculateTargetRotation() {
  // The two inputs may come in either order, and the later one yields the first target. Until then
  // DoUpdate leaves the model's rotation alone.
  if (!trueNorthDeg || !attitude.HasValue()) return;
  CurrentTargetRotation = Euler(0, *trueNorthDeg, 0) * ToQuaternion(attitude.Value);
}

void DroneModelRotationBehaviour::DoUpdate() {
  if (!CurrentTargetRotation) return;
  CurrentRotation =
      Slerp(rotationTransform->Rotation(), *CurrentTargetRotation, Time::EasedShare(kRotationSmoothSeconds));
  if (applyAsLocalRotation) return ApplyAsLocalRotation();
  ApplyAsWorldRotation();
}

void DroneModelPositionBehaviour_EmulationMode::Initialize(DroneModelInfo& /*model*/) {
  listeners.OnEvent<EmulatedDroneTargetEvent>(
      [this](const EmulatedDroneTargetEvent& event) { modelTargetLocation = event.PositionTarget; });
}

void DroneModelPositionReporterBehaviour::Initialize(DroneModelInfo& model) {
  positionTransform = model.positionTransform;
  positionTransformId = Ui::NewPositionTransformId();
}

void DroneModelPositionReporterBehaviour::DoUpdate() {
  Services::Send(DroneModelPositionEvent(positionTransformId, true, positionTransform->Position()));
}

void DroneModelPositionReporterBehaviour::Dispose() {
  // Sent under the same id as the reports before it, so that receivers can tell whose position has
  // ended. The zero position is only a filler.
  Services::Send(DroneModelPositionEvent(positionTransformId, false, kZero));
}

}  // namespace Corvendale::Demo
