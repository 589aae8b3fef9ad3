/*
 * Provides scalar helpers for comparing, wrapping and easing. The angle functions build on Repeat
 * through DeltaAngle, and the scalar SmoothDamp borrows the vector one.
 */
#include "engine/math/scalar.h"

#include <cmath>
#include <limits>

#include "engine/math/vector.h"

namespace Corvendale::Engine {

bool Approximately(float a, float b) {
  // Near zero the relative tolerance shrinks to nothing, so this floor takes over.
  constexpr float kFloor = 8 * std::numeric_limits<float>::denorm_min();
  return a == b || std::abs(a - b) < std::max(1e-6F * std::max(std::abs(a), std::abs(b)), kFloor);
}

float Repeat(float value, float length) {
  const float remainder = value - std::floor(value / length) * length;
  // Rounding can land on the length itself: -1e-9 with length 360 gives 360, which must read as 0.
  return remainder < 0 || remainder >= length ? 0 : remainder;
}

float PingPong(float value, float length) { return length - std::abs(Repeat(value, 2 * length) - length); }

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  return Lerp(from, to, t * t * (3 - 2 * t));
}

float MoveTowards(float current, float target, float maxStep) {
  return std::abs(target - current) <= maxStep ? target : current + std::copysign(1.0F, target - current) * maxStep;
}

float DeltaAngle(float fromDeg, float toDeg) {
  // From 350 to 10 the difference is -340, which wraps to 20; from 10 to 350 it is 340, which
  // becomes -20.
  const float turn = Repeat(toDeg - fromDeg, 360);
  return turn > 180 ? turn - 360 : turn;
}

float LerpAngle(float fromDeg, float toDeg, float t) { return fromDeg + DeltaAngle(fromDeg, toDeg) * Clamp01(t); }

float SmoothDamp(float current, float target, float& velocity, float smoothSeconds, float deltaSeconds) {
  Vec3 along = kRight * velocity;
  const float result = SmoothDamp(kRight * current, kRight * target, along, smoothSeconds, deltaSeconds).x;
  velocity = along.x;
  return result;
}

float SmoothDampAngle(float currentDeg, float targetDeg, float& velocity, float smoothSeconds, float deltaSeconds) {
  // The target is restated near the current angle, 370 for 350 to 10, so the result may pass 360.
  return SmoothDamp(currentDeg, currentDeg + DeltaAngle(currentDeg, targetDeg), velocity, smoothSeconds, deltaSeconds);
}

}  // namespace Corvendale::Engine
