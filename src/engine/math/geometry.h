#pragma once

#include <limits>
#include <optional>

#include "engine/math/vector.h"

namespace Corvendale::Engine {

struct Pose {
  Vec3 position;
  Quat rotation;

  Vec3 Forward() const { return rotation * kForward; }
  Vec3 Up() const { return rotation * kUp; }
  Vec3 Right() const { return rotation * kRight; }
};

struct Ray {
  Vec3 origin;
  Vec3 direction = kForward;  // of unit length

  Vec3 At(float distance) const { return origin + direction * distance; }
};

struct Plane {
  Vec3 normal = kUp;  // of unit length
  Vec3 point;

  float SignedDistance(const Vec3& to) const { return Dot(normal, to - point); }
  // How far along the ray the plane lies; nothing if the ray runs beside it or away from it.
  std::optional<float> Raycast(const Ray& ray) const;
};

// An axis-aligned box. Default-constructed, it is empty.
struct Bounds {
  Vec3 min{std::numeric_limits<float>::max()};
  Vec3 max{std::numeric_limits<float>::lowest()};

  static Bounds Around(const Vec3& centre, const Vec3& size) { return {centre - size / 2.0F, centre + size / 2.0F}; }

  bool Empty() const { return min.x > max.x; }
  Vec3 Centre() const { return (min + max) / 2.0F; }
  Vec3 Size() const { return Empty() ? kZero : max - min; }
  Vec3 ClosestPoint(const Vec3& point) const { return glm::clamp(point, min, max); }
  bool Contains(const Vec3& point) const { return !Empty() && ClosestPoint(point) == point; }
  bool Intersects(const Bounds& other) const;
  void Include(const Vec3& point);
  void Include(const Bounds& other);
  // The smallest box that holds this one after the transform.
  Bounds Transformed(const Mat4& transform) const;
};

}  // namespace Corvendale::Engine
