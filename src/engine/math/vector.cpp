/*
 * Computes lengths, angles and rotations, taking and returning degrees. Many functions rely on
 * Normalized to turn a tiny vector into exact zero, which they compare with kZero to catch input
 * that has no direction. LookRotation falls back on FromToRotation, which in turn ends in
 * AngleAxis.
 */
#include "engine/math/vector.h"

#include <cmath>

namespace Corvendale::Engine {

namespace {

constexpr float kShortestLength = 1e-5F;

float WrappedDegrees(double radians) {
  // Rounding noise just below zero must read as 0, not as 359.9999.
  constexpr float kNoiseDeg = 1e-4F;
  const auto degrees = static_cast<float>(glm::degrees(radians));
  return std::abs(degrees) < kNoiseDeg ? 0 : Repeat(degrees, 360);
}

}  // namespace

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// One infinite or NaN component makes the sum so too, and opposite infinities add up to NaN.
bool IsFinite(const Quat& q) { return std::isfinite(q.x + q.y + q.z + q.w); }

Vec3 Normalized(const Vec3& v) {
  const float length = Length(v);
  return length > kShortestLength ? v / length : kZero;
}

Vec3 ClampLength(const Vec3& v, float maxLength) {
  const float length = Length(v);
  return length > maxLength && length > 0 ? v * (maxLength / length) : v;
}

Vec3 Project(const Vec3& v, const Vec3& onto) {
  // A zero `onto` projects to zero, so ProjectOnPlane then returns its vector unchanged.
  const Vec3 direction = Normalized(onto);
  return direction * Dot(v, direction);
}

Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal) { return v - Project(v, normal); }

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxStep) {
  return Distance(current, target) <= maxStep ? target : current + ClampLength(target - current, maxStep);
}

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothSeconds, float deltaSeconds) {
  // The exact solution of x'' = -2wx' - w²x over one step, so that the frame rate does not change the motion.
  constexpr float kShortestSeconds = 1e-4F;
  const float omega = 2 / std::max(smoothSeconds, kShortestSeconds);
  const float decay = std::exp(-omega * deltaSeconds);
  const Vec3 offset = current - target;
  // From offset 1 at rest, with 1 s of smoothing and a 0.5 s step, omega is 2, drift 1 and decay
  // 0.368. That leaves 0.736 to go, at a velocity of -0.736.
  const Vec3 drift = (velocity + omega * offset) * deltaSeconds;
  const Vec3 remaining = (offset + drift) * decay;
  // What remains points the other way, so the step has passed the target: stop there.
  if (Dot(offset, remaining) < 0) {
    velocity = kZero;
    return target;
  }
  velocity = (velocity - omega * drift) * decay;
  return target + remaining;
}

float Angle(const Vec3& a, const Vec3& b) {
  // Both terms scale with the two lengths, so neither vector need be normalised, and atan2 stays
  // accurate near 0 and 180 where an arc cosine does not.
  const float sine = Length(Cross(a, b));
  const float cosine = Dot(a, b);
  return sine == 0 && cosine == 0 ? 0 : std::atan2(sine, cosine) * kRadToDeg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  return Dot(axis, Cross(from, to)) < 0 ? -Angle(from, to) : Angle(from, to);
}

float Heading(const Vec3& direction) { return WrappedDegrees(std::atan2(direction.x, direction.z)); }

Quat Euler(float pitchDeg, float yawDeg, float rollDeg) {
  return AngleAxis(yawDeg, kUp) * AngleAxis(pitchDeg, kRight) * AngleAxis(rollDeg, kForward);
}

Vec3 EulerAngles(const Quat& rotation) {
  constexpr double kPoleCosine = 1e-5;
  const glm::dmat3 axes = glm::mat3_cast(glm::normalize(glm::dquat(rotation)));
  const glm::dvec3& right = axes[0];
  const glm::dvec3& up = axes[1];
  const glm::dvec3& forward = axes[2];
  // The cosine of the pitch, which nears 0 at the poles.
  const double level = std::hypot(forward.x, forward.z);
  const float pitch = WrappedDegrees(std::atan2(-forward.y, level));
  // Looking straight up or down, yaw and roll are one turn: call it yaw.
  if (level < kPoleCosine) return {pitch, WrappedDegrees(std::atan2(-right.z, right.x)), 0};
  return {pitch, WrappedDegrees(std::atan2(forward.x, forward.z)), WrappedDegrees(std::atan2(right.y, up.y))};
}

Quat AngleAxis(float angleDeg, const Vec3& axis) {
  const Vec3 direction = Normalized(axis);
  return direction == kZero ? kIdentity : glm::angleAxis(angleDeg * kDegToRad, direction);
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 z = Normalized(forward);
  if (z == kZero) return kIdentity;
  // Most turns keep the world's up, which is already of unit length.
  const Vec3 x = Normalized(Cross(up == kUp ? kUp : Normalized(up), z));
  // Forward lies along up, which leaves no sideways axis, so take the direct turn instead.
  if (x == kZero) return FromToRotation(kForward, z);
  return glm::normalize(glm::quat_cast(glm::mat3(x, Cross(z, x), z)));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
  const Vec3 a = Normalized(from);
  const Vec3 b = Normalized(to);
  Vec3 axis = Normalized(Cross(a, b));
  // Parallel vectors give no axis. Opposite ones need some perpendicular to turn 180 degrees
  // about, taken from whichever of up or right is well away from `a`.
  if (axis == kZero) axis = ProjectOnPlane(std::abs(a.y) < 0.5F ? kUp : kRight, a);
  return AngleAxis(Angle(a, b), axis);
}

Quat Slerp(const Quat& from, const Quat& to, float t) { return glm::normalize(glm::slerp(from, to, Clamp01(t))); }

Quat Lerp(const Quat& from, const Quat& to, float t) {
  t = Clamp01(t);
  // q and -q are the same rotation; flipping one keeps the blend on the shorter way.
  return glm::normalize(from * (1 - t) + (glm::dot(from, to) < 0 ? -to : to) * t);
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxStepDeg) {
  const float angle = Angle(from, to);
  // For 90 degrees apart and a step of 30, t is 1/3. The zero test avoids dividing by 0 when the
  // step is negative.
  return angle <= maxStepDeg || angle == 0 ? to : Slerp(from, to, maxStepDeg / angle);
}

float Angle(const Quat& a, const Quat& b) {
  const Quat turn = Inverse(a) * b;
  // The quaternion holds half the angle, hence the 2; the absolute w picks the shorter turn, so
  // the result is within 0..180.
  return 2 * std::atan2(Length({turn.x, turn.y, turn.z}), std::abs(turn.w)) * kRadToDeg;
}

}  // namespace Corvendale::Engine
