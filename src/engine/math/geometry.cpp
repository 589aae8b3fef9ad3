#include "engine/math/geometry.h"

#include <cmath>

namespace Corvendale::Engine {

std::optional<float> Plane::Raycast(const Ray& ray) const {
  constexpr float kParallel = 1e-7F;
  const float approach = Dot(normal, ray.direction);
  if (std::abs(approach) < kParallel) return std::nullopt;
  const float distance = -SignedDistance(ray.origin) / approach;
  return distance >= 0 ? std::optional(distance) : std::nullopt;
}

bool Bounds::Intersects(const Bounds& other) const {
  return glm::all(glm::lessThanEqual(min, other.max)) && glm::all(glm::lessThanEqual(other.min, max));
}

void Bounds::Include(const Vec3& point) { Include(Bounds{point, point}); }

void Bounds::Include(const Bounds& other) {
  min = glm::min(min, other.min);
  max = glm::max(max, other.max);
}

Bounds Bounds::Transformed(const Mat4& transform) const {
  if (Empty()) return {};
  const glm::mat3 stretch(glm::abs(Vec3(transform[0])), glm::abs(Vec3(transform[1])), glm::abs(Vec3(transform[2])));
  return Around(Vec3(transform * Vec4(Centre(), 1)), stretch * Size());
}

}  // namespace Corvendale::Engine
