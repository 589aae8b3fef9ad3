#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/scalar.h"

// Scene space is left-handed and in metres: x east (right), y up, z north (forward). Angles are in degrees.

namespace Corvendale::Engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Mat4 = glm::mat4;
// Default-constructed, it is the identity. `a * b` turns by b, then by a; `rotation * vector` turns the vector.
using Quat = glm::quat;

inline constexpr Vec3 kZero{0, 0, 0};
inline constexpr Vec3 kOne{1, 1, 1};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kLeft{-1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kDown{0, -1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kBack{0, 0, -1};
inline constexpr Quat kIdentity{1, 0, 0, 0};

inline float Dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
inline Vec3 Cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }
inline float SquaredLength(const Vec3& v) { return Dot(v, v); }
inline float Length(const Vec3& v) { return glm::length(v); }
inline float Distance(const Vec3& a, const Vec3& b) { return Length(a - b); }
// Equal to within 1e-5 m, where == compares exactly.
inline bool Approximately(const Vec3& a, const Vec3& b) { return SquaredLength(a - b) < 1e-10F; }
bool IsFinite(const Vec3& v);
bool IsFinite(const Quat& q);

constexpr Vec3 WithX(const Vec3& v, float x) { return {x, v.y, v.z}; }
constexpr Vec3 WithY(const Vec3& v, float y) { return {v.x, y, v.z}; }
constexpr Vec3 WithZ(const Vec3& v, float z) { return {v.x, v.y, z}; }
constexpr Vec3 WithYZ(const Vec3& v, float y, float z) { return {v.x, y, z}; }
constexpr Vec3 WithXZ(const Vec3& v, const Vec2& xz) { return {xz.x, v.y, xz.y}; }
constexpr Vec3 WithXZ(const Vec3& v, const Vec3& other) { return {other.x, v.y, other.z}; }

// Zero for a length up to 1e-5.
Vec3 Normalized(const Vec3& v);
Vec3 ClampLength(const Vec3& v, float maxLength);
Vec3 Project(const Vec3& v, const Vec3& onto);
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxStep);
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothSeconds, float deltaSeconds);

// 0..180; 0 if either is zero.
float Angle(const Vec3& a, const Vec3& b);
// -180..180; about kUp, positive is clockwise seen from above.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
// The direction's bearing from +z towards +x, in [0, 360).
float Heading(const Vec3& direction);

// Turns about z, then x, then y. Positive pitch looks down, positive yaw turns right.
Quat Euler(float pitchDeg, float yawDeg, float rollDeg);
inline Quat Euler(const Vec3& anglesDeg) { return Euler(anglesDeg.x, anglesDeg.y, anglesDeg.z); }
// Pitch, yaw and roll, each in [0, 360).
Vec3 EulerAngles(const Quat& rotation);
Quat AngleAxis(float angleDeg, const Vec3& axis);
// Turns kForward to `forward`. The identity for a zero vector; safe when `forward` lies along `up`.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
Quat FromToRotation(const Vec3& from, const Vec3& to);
inline Quat Inverse(const Quat& rotation) { return glm::conjugate(rotation); }
// By the shorter way; `t` is clamped to 0..1.
Quat Slerp(const Quat& from, const Quat& to, float t);
Quat Lerp(const Quat& from, const Quat& to, float t);
Quat RotateTowards(const Quat& from, const Quat& to, float maxStepDeg);
float Angle(const Quat& a, const Quat& b);

}  // namespace Corvendale::Engine
