#pragma once

#include <optional>
#include <vector>

#include "core/async/signal.h"
#include "engine/physics/collider.h"

// Queries on the current scene's enabled colliders. They see every move at once, and allocate nothing.

namespace Corvendale::Engine {

// Each gives the nearest hit.
std::optional<Hit> Raycast(const Ray& ray, LayerMask mask = LayerMask::All(), float maxDistance = kUnlimited);
std::optional<Hit> Linecast(const Vec3& from, const Vec3& to, LayerMask mask = LayerMask::All());
std::optional<Hit> SphereCast(const Ray& ray, float radius, LayerMask mask = LayerMask::All(),
                              float maxDistance = kUnlimited);
// Replaces `hits` by the first hit on each collider in the way, the nearest first.
void SphereCastAll(const Ray& ray, float radius, LayerMask mask, float maxDistance, std::vector<Hit>& hits);

// The point of any collider that is nearest to `point`, if one lies within `maxDistance`.
std::optional<Vec3> ClosestPoint(const Vec3& point, float maxDistance, LayerMask mask);

// Reports, at each fixed step, the colliders that come into and leave a sphere about its object. Casts do not see
// it. While disabled it reports nothing; enabled again, it reports what has changed meanwhile.
class SphereTrigger : public Component {
 public:
  explicit SphereTrigger(LayerMask mask, float radius = 0.5F) : mask(mask), radius(radius) {}

  LayerMask mask;
  float radius;  // grows by the largest of the object's three scales

  Signal<Collider&> OnEnter;
  // Also for a collider that was disabled or destroyed; the latter's Ref is empty, and still equals its copies.
  Signal<const Ref<Collider>&> OnExit;

 private:
  void FixedUpdate() override;

  std::vector<Ref<Collider>> inside;  // sorted
  std::vector<Ref<Collider>> before;
};

namespace Detail {
std::vector<Collider*>& EnabledColliders();
}

}  // namespace Corvendale::Engine
