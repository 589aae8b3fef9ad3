#pragma once

#include <optional>

#include "engine/physics/collider.h"

namespace Corvendale::Engine::Detail {

// Sweeps a sphere at a convex shape, given as the function from a point to the shape's closest point. The shape lies
// wholly behind the plane through that closest point, so each step safely advances to that plane: a flat face is
// reached in one step, a curved one by Newton's method.
template <class Closest>
std::optional<Hit> SweepAtConvex(const Ray& ray, float radius, float maxDistance, const Closest& closest) {
  constexpr int kMostSteps = 32;
  constexpr float kRelativeTolerance = 2e-6F;  // some twenty roundings of a float

  const float reach = Length(ray.origin) + radius;
  float distance = 0;
  Vec3 normal;
  for (int step = 0; step < kMostSteps && distance <= maxDistance; ++step) {
    const Vec3 centre = ray.At(distance);
    const Vec3 point = closest(centre);
    const float separation = Distance(centre, point);
    if (separation - radius <= kRelativeTolerance * (reach + distance)) {
      if (step == 0) return std::nullopt;
      return Hit{.distance = distance, .point = point, .normal = normal};
    }
    normal = (centre - point) / separation;
    const float closing = -Dot(normal, ray.direction);
    if (!(closing > kRelativeTolerance)) return std::nullopt;
    distance += (separation - radius) / closing;
  }
  return std::nullopt;
}

}  // namespace Corvendale::Engine::Detail
