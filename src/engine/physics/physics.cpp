/*
 * Runs queries over the whole scene by asking each enabled collider on a wanted layer in turn.
 * Raycast and Linecast end up in SphereCast, which makes the direction a unit vector and gives
 * each collider the nearest distance so far as its limit. SphereTrigger makes the same round at
 * each fixed step, and compares the sorted result with that of the step before.
 */
#include "engine/physics/physics.h"

#include <algorithm>

#include "engine/scene/scene.h"

namespace Corvendale::Engine {

namespace {

struct PhysicsWorld {
  std::vector<Collider*> colliders;
};

template <class Visit>
void ForEachCollider(LayerMask mask, const Visit& visit) {
  for (Collider* collider : Detail::EnabledColliders()) {
    if (mask.Contains(collider->Owner().Layer())) visit(*collider);
  }
}

bool IsUsable(const Ray& ray) { return IsFinite(ray.origin) && IsFinite(ray.direction) && ray.direction != kZero; }

}  // namespace

std::vector<Collider*>& Detail::EnabledColliders() { return Scene::Current().System<PhysicsWorld>().colliders; }

std::optional<Hit> Raycast(const Ray& ray, LayerMask mask, float maxDistance) {
  return SphereCast(ray, 0, mask, maxDistance);
}

std::optional<Hit> Linecast(const Vec3& from, const Vec3& to, LayerMask mask) {
  // The direction may have any length, since SphereCast normalizes it; the limit stays in world
  // units.
  return Raycast({from, to - from}, mask, Distance(from, to));
}

std::optional<Hit> SphereCast(const Ray& ray, float radius, LayerMask mask, float maxDistance) {
  const Ray unit{ray.origin, Normalized(ray.direction)};
  std::optional<Hit> nearest;
  // Checked after normalizing, so a direction that comes out as zero or not finite reaches no
  // collider.
  if (!IsUsable(unit)) return nearest;
  ForEachCollider(mask, [&](Collider& collider) {
    if (auto hit = collider.Cast(unit, radius, nearest ? nearest->distance : maxDistance)) nearest = std::move(hit);
  });
  return nearest;
}

std::optional<Vec3> ClosestPoint(const Vec3& point, float maxDistance, LayerMask mask) {
  std::optional<Vec3> nearest;
  ForEachCollider(mask, [&](const Collider& collider) {
    const float reach = nearest ? Distance(*nearest, point) : maxDistance;
    if (const auto closest = collider.ClosestPointWithin(reach, point)) nearest = closest;
  });
  return nearest;
}

void SphereCastAll(const Ray& ray, float radius, LayerMask mask, float maxDistance, std::vector<Hit>& hits) {
  const Ray unit{ray.origin, Normalized(ray.direction)};
  // Cleared before the check, so that an unusable ray leaves no old hits behind.
  hits.clear();
  if (!IsUsable(unit)) return;
  ForEachCollider(mask, [&](Collider& collider) {
    if (auto hit = collider.Cast(unit, radius, maxDistance)) hits.push_back(std::move(*hit));
  });
  std::ranges::sort(hits, {}, &Hit::distance);
}

void SphereTrigger::FixedUpdate() {
  // A mirrored scale counts by its size: (-2,1,1) with a radius of 0.5 reaches 1.
  const Vec3 scale = glm::abs(Owner().WorldScale());
  const float reach = radius * std::max({scale.x, scale.y, scale.z});
  const Vec3 centre = Owner().Position();
  // Swapping lets both lists keep their storage from step to step.
  before.swap(inside);
  inside.clear();
  ForEachCollider(mask, [&](Collider& collider) {
    if (collider.IsWithin(reach, centre)) inside.emplace_back(collider);
  });
  // The searches below need both lists in order; `before` was sorted here one step earlier.
  std::sort(inside.begin(), inside.end());

  for (const Ref<Collider>& collider : before) {
    if (!std::binary_search(inside.begin(), inside.end(), collider)) OnExit.Send(collider);
  }
  for (const Ref<Collider>& collider : inside) {
    // A handler called earlier in this step may have destroyed the collider, hence the check
    // before it is dereferenced.
    if (collider && !std::binary_search(before.begin(), before.end(), collider)) OnEnter.Send(*collider);
  }
}

}  // namespace Corvendale::Engine
