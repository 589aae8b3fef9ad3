#pragma once

#include <algorithm>
#include <numbers>

namespace Corvendale::Engine {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kDegToRad = kPi / 180;
inline constexpr float kRadToDeg = 180 / kPi;

constexpr float Clamp01(float value) { return std::clamp(value, 0.0F, 1.0F); }

// For numbers, vectors and colours. `t` is clamped to 0..1.
template <class T>
constexpr T Lerp(const T& from, const T& to, float t) {
  return from + (to - from) * Clamp01(t);
}
template <class T>
constexpr T LerpUnclamped(const T& from, const T& to, float t) {
  return from + (to - from) * t;
}

// Where `value` lies between the two, clamped to 0..1; 0 if they are equal.
constexpr float InverseLerp(float from, float to, float value) {
  return from == to ? 0 : Clamp01((value - from) / (to - from));
}

// Equal to within a millionth of the larger.
bool Approximately(float a, float b);
// The remainder in [0, length), also for negative values.
float Repeat(float value, float length);
// Runs back and forth between 0 and `length` as `value` grows.
float PingPong(float value, float length);
float SmoothStep(float from, float to, float t);
float MoveTowards(float current, float target, float maxStep);

// The shortest turn between two angles, in (-180, 180] degrees.
float DeltaAngle(float fromDeg, float toDeg);
float LerpAngle(float fromDeg, float toDeg, float t);

// A critically damped approach that never overshoots. The caller keeps `velocity` from one frame to the next.
float SmoothDamp(float current, float target, float& velocity, float smoothSeconds, float deltaSeconds);
float SmoothDampAngle(float currentDeg, float targetDeg, float& velocity, float smoothSeconds, float deltaSeconds);

}  // namespace Corvendale::Engine
