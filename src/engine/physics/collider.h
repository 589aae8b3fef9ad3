#pragma once

#include <limits>
#include <optional>

#include "engine/scene/object.h"

namespace Corvendale::Engine {

class Collider;

inline constexpr float kUnlimited = std::numeric_limits<float>::infinity();

// Where a cast met a collider, in world space.
struct Hit {
  Ref<Collider> collider;
  float distance = 0;  // along the ray
  Vec3 point;          // on the collider's surface
  Vec3 normal;
  Vec2 uv;  // of a mesh that has texture coordinates; of a box, 0..1 across its x and y
};

// A shape that casts, triggers and pointers find while it is enabled. It is on its object's layer and takes its
// object's scale.
class Collider : public Component {
 public:
  virtual Bounds WorldBounds() const = 0;
  // The point itself if it lies inside a solid.
  virtual Vec3 ClosestPoint(const Vec3& point) const = 0;
  // The same if it is no further off than `distance`, which spares a mesh most of the search.
  virtual std::optional<Vec3> ClosestPointWithin(float distance, const Vec3& point) const;
  bool IsWithin(float distance, const Vec3& point) const { return ClosestPointWithin(distance, point).has_value(); }
  // Sweeps a sphere along the ray; radius 0 casts the ray itself. A cast that starts inside does not hit.
  virtual std::optional<Hit> Cast(const Ray& ray, float radius = 0, float maxDistance = kUnlimited) = 0;

 private:
  void OnEnabled() override;
  void OnDisabled() override;
};

// A convex shape, which its closest points describe in full.
class SolidCollider : public Collider {
 public:
  Vec3 centre;  // in the object's space

  Bounds WorldBounds() const final;
  Vec3 ClosestPoint(const Vec3& point) const final;
  std::optional<Hit> Cast(const Ray& ray, float radius = 0, float maxDistance = kUnlimited) final;

 private:
  // All three work in metres, about the centre and along the object's axes.
  virtual Vec3 HalfSize(const Vec3& scale) const = 0;
  virtual Vec3 Closest(const Vec3& point, const Vec3& halfSize) const = 0;
  virtual Vec2 Uv(const Vec3& /*point*/, const Vec3& /*halfSize*/) const { return {}; }

  Pose Frame() const { return {Owner().TransformPoint(centre), Owner().Rotation()}; }
  Vec3 WorldHalfSize() const { return HalfSize(glm::abs(Owner().WorldScale())); }
};

// A box; with no depth, a quad.
class BoxCollider : public SolidCollider {
 public:
  explicit BoxCollider(const Vec3& size = kOne) : size(size) {}

  Vec3 size;

 private:
  Vec3 HalfSize(const Vec3& scale) const override { return glm::abs(size) * scale / 2.0F; }
  Vec3 Closest(const Vec3& point, const Vec3& halfSize) const override;
  Vec2 Uv(const Vec3& point, const Vec3& halfSize) const override;
};

// A sphere, which grows by the largest of its object's three scales.
class SphereCollider : public SolidCollider {
 public:
  explicit SphereCollider(float radius = 0.5F) : radius(radius) {}

  float radius;

 private:
  Vec3 HalfSize(const Vec3& scale) const override;
  Vec3 Closest(const Vec3& point, const Vec3& halfSize) const override;
};

// A disc that lies in its object's xz plane; with a height, a cylinder.
class DiscCollider : public SolidCollider {
 public:
  explicit DiscCollider(float radius = 0.5F, float height = 0) : radius(radius), height(height) {}

  float radius;
  float height;

 private:
  Vec3 HalfSize(const Vec3& scale) const override;
  Vec3 Closest(const Vec3& point, const Vec3& halfSize) const override;
};

}  // namespace Corvendale::Engine
