#include "engine/physics/collider.h"

#include <algorithm>

#include "engine/physics/physics.h"
#include "engine/physics/sweep.h"

namespace Corvendale::Engine {
namespace {

// By how much, as a share of the distances involved, a cast widens the ball that it first tries.
constexpr float kBallSlack = 1e-5F;

}  // namespace

std::optional<Vec3> Collider::ClosestPointWithin(float distance, const Vec3& point) const {
  const Vec3 closest = ClosestPoint(point);
  return Distance(closest, point) <= distance ? std::optional(closest) : std::nullopt;
}

void Collider::OnEnabled() { Detail::EnabledColliders().push_back(this); }

void Collider::OnDisabled() { std::erase(Detail::EnabledColliders(), this); }

Bounds SolidCollider::WorldBounds() const {
  const Pose frame = Frame();
  const Vec3 half = WorldHalfSize();
  const Vec3 extent =
      glm::abs(frame.Right()) * half.x + glm::abs(frame.Up()) * half.y + glm::abs(frame.Forward()) * half.z;
  return {frame.position - extent, frame.position + extent};
}

Vec3 SolidCollider::ClosestPoint(const Vec3& point) const {
  const Pose frame = Frame();
  const Vec3 local = Inverse(frame.rotation) * (point - frame.position);
  const Vec3 closest = Closest(local, WorldHalfSize());
  return closest == local ? point : frame.position + frame.rotation * closest;
}

std::optional<Hit> SolidCollider::Cast(const Ray& ray, float radius, float maxDistance) {
  // Most casts pass well clear of most colliders, and a ray that misses the ball about the shape needs no sweep. The
  // ball is widened by far more than the sweep forgives, so that it turns away nothing that the sweep would hit. A
  // collider about its object's place is looked at through its parent, as its world transform would find it, so that
  // one that has moved need not have its transform worked out only to be missed.
  const Object& object = Owner();
  const Vec3 scale =
      object.Parent() != nullptr ? object.LocalScale() * object.Parent()->WorldScale() : object.LocalScale();
  const Vec3 half = HalfSize(glm::abs(scale));
  const Vec3 toCentre = (centre == kZero ? object.Position() : object.TransformPoint(centre)) - ray.origin;
  const float along = Dot(toCentre, ray.direction);
  const float reach = Length(half) + radius;
  const float bound = reach + kBallSlack * (Length(toCentre) + reach);
  if (SquaredLength(toCentre - ray.direction * along) > bound * bound || along < -bound ||
      along - bound > maxDistance) {
    return std::nullopt;
  }
  const Pose frame = Frame();
  const Quat toLocal = Inverse(frame.rotation);
  const Ray local{toLocal * (ray.origin - frame.position), toLocal * ray.direction};
  auto hit = Detail::SweepAtConvex(local, radius, maxDistance, [&](const Vec3& point) { return Closest(point, half); });
  if (!hit) return std::nullopt;
  return Hit{.collider = this,
             .distance = hit->distance,
             .point = frame.position + frame.rotation * hit->point,
             .normal = frame.rotation * hit->normal,
             .uv = Uv(hit->point, half)};
}

Vec3 BoxCollider::Closest(const Vec3& point, const Vec3& halfSize) const {
  return glm::clamp(point, -halfSize, halfSize);
}

Vec2 BoxCollider::Uv(const Vec3& point, const Vec3& halfSize) const {
  return {InverseLerp(-halfSize.x, halfSize.x, point.x), InverseLerp(-halfSize.y, halfSize.y, point.y)};
}

Vec3 SphereCollider::HalfSize(const Vec3& scale) const { return Vec3(radius * std::max({scale.x, scale.y, scale.z})); }

Vec3 SphereCollider::Closest(const Vec3& point, const Vec3& halfSize) const { return ClampLength(point, halfSize.x); }

Vec3 DiscCollider::HalfSize(const Vec3& scale) const {
  const float across = radius * std::max(scale.x, scale.z);
  return {across, height * scale.y / 2, across};
}

Vec3 DiscCollider::Closest(const Vec3& point, const Vec3& halfSize) const {
  return WithY(ClampLength(WithY(point, 0), halfSize.x), glm::clamp(point.y, -halfSize.y, halfSize.y));
}

}  // namespace Corvendale::Engine
