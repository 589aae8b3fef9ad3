#include "engine/math/geometry.h"

#include <cmath>
#include <cstdint>

namespace Corvendale::Engine {
namespace {

// Four floats that the processor works on at once, and their bits.
using Lanes = float __attribute__((vector_size(16)));
using LaneBits = std::uint32_t __attribute__((vector_size(16)));

Lanes LanesOf(const Vec4& v) { return Lanes{v.x, v.y, v.z, v.w}; }
Lanes Abs(Lanes v) { return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(v) & 0x7FFFFFFFU); }

}  // namespace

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
  // The centre goes through the transform, and each axis of the box stretches by as much as the transform's axes reach
  // along it: the sums of a matrix's product with a vector, in the same order, for the three coordinates at once.
  const Vec3 centre = Centre();
  const Vec3 size = max - min;
  const Lanes x = LanesOf(transform[0]);
  const Lanes y = LanesOf(transform[1]);
  const Lanes z = LanesOf(transform[2]);
  const Lanes middle = (x * centre.x + y * centre.y) + (z * centre.z + LanesOf(transform[3]));
  const Lanes half = ((Abs(x) * size.x + Abs(y) * size.y) + Abs(z) * size.z) / 2.0F;
  const Lanes low = middle - half;
  const Lanes high = middle + half;
  return {{low[0], low[1], low[2]}, {high[0], high[1], high[2]}};
}

}  // namespace Corvendale::Engine
