#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "engine/physics/collider.h"

namespace Corvendale::Engine {

// Triangles with a tree to search them by. Immutable, so any number of colliders can share one.
class CollisionMesh;

// Three indices a triangle; `uvs` has one entry a vertex, or none. Triangles with a bad index or a vertex that is not
// finite are left out. Takes a while for a large mesh, and may run on any thread.
std::shared_ptr<const CollisionMesh> BuildCollisionMesh(std::span<const Vec3> vertices,
                                                        std::span<const std::uint32_t> indices,
                                                        std::span<const Vec2> uvs = {});

// A surface of triangles. Casts hit a triangle from its front, from where its corners run clockwise.
class MeshCollider : public Collider {
 public:
  explicit MeshCollider(std::shared_ptr<const CollisionMesh> mesh = nullptr) : mesh(std::move(mesh)) {}

  std::shared_ptr<const CollisionMesh> mesh;
  bool twoSided = false;

  Bounds WorldBounds() const override;
  // Looks at every triangle. Without any, gives the object's position.
  Vec3 ClosestPoint(const Vec3& point) const override;
  std::optional<Vec3> ClosestPointWithin(float distance, const Vec3& point) const override;
  std::optional<Hit> Cast(const Ray& ray, float radius = 0, float maxDistance = kUnlimited) override;

 private:
  // World space, seen from the mesh; derived when the object has moved.
  struct Placement {
    std::optional<std::uint32_t> version;
    Mat4 toLocal;
    Vec3 localPerMetre;  // the most that one metre measures along each local axis
    bool mirrored = false;
  };

  // Null if there is nothing to hit.
  const Placement* Placed() const;

  mutable Placement placement;
};

}  // namespace Corvendale::Engine
