/*
 * Answers ray, sphere and closest-point queries against a triangle mesh. BuildCollisionMesh sorts
 * out the usable triangles and has Bullet build a tree over them in the mesh's own space. A query
 * turns its reach into that space through Placed, and the tree hands back candidate triangles by
 * number. The exact test then runs in world space, on corners taken relative to the query's own
 * origin, and each find shortens the reach for the candidates after it.
 */
#include "engine/physics/mesh_collider.h"

#include <algorithm>
#include <array>
#include <vector>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "engine/physics/sweep.h"

namespace Corvendale::Engine {

namespace {

// How far outside its edges a ray still hits a triangle, as a part of its size: no ray slips through a seam.
constexpr float kEdgeTolerance = 1e-4F;

btVector3 ToBullet(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 FromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

struct Triangle {
  std::array<Vec3, 3> corners;

  // Not of unit length.
  Vec3 Normal() const { return Cross(corners[1] - corners[0], corners[2] - corners[0]); }

  Vec3 Closest(const Vec3& point) const {
    btSubSimplexClosestResult result;
    btVoronoiSimplexSolver().closestPtPointTriangle(ToBullet(point), ToBullet(corners[0]), ToBullet(corners[1]),
                                                    ToBullet(corners[2]), result);
    return FromBullet(result.m_closestPointOnSimplex);
  }

  // The share of each corner in a point of the triangle's plane.
  Vec3 Weights(const Vec3& point) const {
    const Vec3 normal = Normal();
    const auto opposite = [&](int from, int to) {
      // Twice the area that the point spans with one edge, signed and scaled by the normal's
      // length; dividing by the squared length leaves the share of the corner across from that
      // edge. For corners (0,0,0), (1,0,0), (0,1,0) and the point (0.25,0.5,0) the shares are
      // 0.25, 0.25 and 0.5. Outside an edge, its share is negative.
      return Dot(normal, Cross(corners[to] - corners[from], point - corners[from]));
    };
    return Vec3(opposite(1, 2), opposite(2, 0), opposite(0, 1)) / SquaredLength(normal);
  }

  // Distances count in lengths of `ray.direction`, so it has to be a unit vector. The normal of a
  // hit points back towards where the ray or sphere came from, whichever way the corners wind.
  std::optional<Hit> Cast(const Ray& ray, float radius, float maxDistance) const {
    if (radius > 0) {
      return Detail::SweepAtConvex(ray, radius, maxDistance, [this](const Vec3& point) { return Closest(point); });
    }
    const Vec3 normal = Normal();
    const float approach = Dot(normal, ray.direction);
    const float distance = Dot(normal, corners[0] - ray.origin) / approach;
    // Written as a negation so that NaN is refused too: a ray within the plane, or a triangle
    // without area, divides 0 by 0 above.
    if (!(distance > 0 && distance <= maxDistance)) return std::nullopt;
    const Vec3 point = ray.At(distance);
    if (!glm::all(glm::greaterThanEqual(Weights(point), Vec3(-kEdgeTolerance)))) return std::nullopt;
    return Hit{.distance = distance, .point = point, .normal = glm::normalize(approach < 0 ? normal : -normal)};
  }
};

// Hands Bullet's findings to a function of the triangle's number.
template <class Visit>
class TriangleVisitor : public btTriangleCallback {
 public:
  explicit TriangleVisitor(Visit visit) : visit(std::move(visit)) {}
  // Bullet's corners are in the mesh's space and go unused. The number alone identifies the
  // triangle, because BuildTree adds a single part.
  void processTriangle(btVector3* /*corners*/, int /*part*/, int triangle) override { visit(triangle); }

 private:
  Visit visit;
};

}  // namespace

// The tree points to `view`, and `view` to the storage of `vertices` and `triangles`. So neither
// vector may change once the tree is built, and the object has to stay where it was constructed.
// The tree is declared last and thus destroyed first.
class CollisionMesh {
 public:
  CollisionMesh(std::span<const Vec3> positions, std::span<const std::uint32_t> indices, std::span<const Vec2> coords)
      : vertices(positions.begin(), positions.end()) {
    // Coordinates that don't match the vertices one to one are dropped as a whole, which keeps
    // UvAt's indexing in range.
    if (coords.size() == positions.size()) uvs.assign(coords.begin(), coords.end());
    const auto isSound = [&](std::uint32_t index) { return index < vertices.size() && IsFinite(vertices[index]); };
    // Leftover indices are ignored: seven of them make two triangles.
    for (std::size_t i = 0; i + 3 <= indices.size(); i += 3) {
      if (!std::ranges::all_of(indices.subspan(i, 3), isSound)) continue;
      triangles.emplace_back(indices[i], indices[i + 1], indices[i + 2]);
      // Only corners of kept triangles count, so a stray or non-finite vertex can't stretch the
      // bounds.
      for (const std::uint32_t index : indices.subspan(i, 3)) bounds.Include(vertices[index]);
    }
    if (!triangles.empty()) BuildTree();
  }

  // The corners in world space, less `origin`: small numbers keep their precision far from the world's centre.
  Triangle TriangleAt(int number, const Mat4& toWorld, const Vec3& origin) const {
    const Vec3 shift = Vec3(toWorld[3]) - origin;
    // The 0 leaves the translation out, which joins in only after `origin` is taken off. With the
    // mesh at x = 100000 and the origin at 99999.5, the shift is a plain 0.5; adding 100000 to a
    // corner first would round it to steps of 1/128.
    const auto corner = [&](int i) { return Vec3(toWorld * Vec4(vertices[triangles[number][i]], 0)) + shift; };
    return {{corner(0), corner(1), corner(2)}};
  }

  Vec2 UvAt(int number, const Vec3& weights) const {
    if (uvs.empty()) return {};
    const glm::ivec3& corners = triangles[number];
    return uvs[corners.x] * weights.x + uvs[corners.y] * weights.y + uvs[corners.z] * weights.z;
  }

  std::vector<Vec3> vertices;
  std::vector<Vec2> uvs;
  std::vector<glm::ivec3> triangles;
  Bounds bounds;
  btTriangleIndexVertexArray view;
  std::unique_ptr<btBvhTriangleMeshShape> tree;  // null without triangles

 private:
  void BuildTree() {
    // A quantized node packs the part and the triangle's number into 31 bits. If parts take 10 of
    // them, 2^21 = 2097152 triangles can be told apart; a larger mesh gets the unquantized tree.
    constexpr std::size_t kMostQuantized = std::size_t{1} << (31 - MAX_NUM_PARTS_IN_BITS);
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(triangles.size());
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(triangles.data());
    part.m_triangleIndexStride = sizeof(glm::ivec3);
    part.m_numVertices = static_cast<int>(vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
    part.m_vertexStride = sizeof(Vec3);
    view.addIndexedMesh(part);
    // Has to come before the shape is made, whose constructor takes these bounds instead of
    // working them out from the triangles.
    view.setPremadeAabb(ToBullet(bounds.min), ToBullet(bounds.max));
    tree = std::make_unique<btBvhTriangleMeshShape>(&view, triangles.size() < kMostQuantized);
  }
};

std::shared_ptr<const CollisionMesh> BuildCollisionMesh(std::span<const Vec3> vertices,
                                                        std::span<const std::uint32_t> indices,
                                                        std::span<const Vec2> uvs) {
  return std::make_shared<const CollisionMesh>(vertices, indices, uvs);
}

const MeshCollider::Placement* MeshCollider::Placed() const {
  if (!mesh || !mesh->tree) return nullptr;
  // The version starts out empty, so the first call always fills the placement in. Swapping the
  // mesh needs no refresh, as only the transform goes into it.
  if (placement.version != Owner().TransformVersion()) {
    const Mat4 toLocal = glm::inverse(Owner().LocalToWorld());
    // Transposed, so that rows[i] is row i of the inverse. Its length is the most that a world
    // vector of one metre can measure along local axis i: 0.5 for an object scaled by 2.
    const glm::mat3 rows = glm::transpose(glm::mat3(toLocal));
    placement = {.version = Owner().TransformVersion(),
                 .toLocal = toLocal,
                 .localPerMetre = {Length(rows[0]), Length(rows[1]), Length(rows[2])},
                 .mirrored = glm::determinant(rows) < 0};
  }
  // An object flattened to a scale of zero has no finite inverse, and counts as nothing to hit.
  return IsFinite(placement.localPerMetre) ? &placement : nullptr;
}

Bounds MeshCollider::WorldBounds() const {
  return mesh && mesh->tree ? mesh->bounds.Transformed(Owner().LocalToWorld()) : Bounds();
}

Vec3 MeshCollider::ClosestPoint(const Vec3& point) const {
  if (!mesh || !mesh->tree) return Owner().Position();
  Vec3 nearest(kUnlimited);
  for (int number = 0; number < std::ssize(mesh->triangles); ++number) {
    // With `point` as the origin, the closest point to zero is itself the offset from `point`.
    const Vec3 offset = mesh->TriangleAt(number, Owner().LocalToWorld(), point).Closest(kZero);
    if (SquaredLength(offset) < SquaredLength(nearest)) nearest = offset;
  }
  return point + nearest;
}

std::optional<Vec3> MeshCollider::ClosestPointWithin(float distance, const Vec3& point) const {
  const Placement* placed = Placed();
  if (placed == nullptr) return std::nullopt;
  // A box in the mesh's space that covers the sphere of `distance` about the point, however the
  // object is turned or scaled.
  const Bounds near = Bounds::Around(placed->toLocal * Vec4(point, 1), placed->localPerMetre * (2 * distance));
  if (!near.Intersects(mesh->bounds)) return std::nullopt;
  std::optional<Vec3> found;
  TriangleVisitor visitor([&](int number) {
    const Vec3 offset = mesh->TriangleAt(number, Owner().LocalToWorld(), point).Closest(kZero);
    // NaN fails this test as well. A triangle exactly at `distance` still counts.
    if (!(Length(offset) <= distance)) return;
    distance = Length(offset);
    found = point + offset;
  });
  mesh->tree->processAllTriangles(&visitor, ToBullet(near.min), ToBullet(near.max));
  return found;
}

std::optional<Hit> MeshCollider::Cast(const Ray& ray, float radius, float maxDistance) {
  const Placement* placed = Placed();
  if (placed == nullptr) return std::nullopt;

  // Only the stretch of the ray that passes through the mesh's bounding sphere matters.
  const Mat4& toWorld = Owner().LocalToWorld();
  const Vec3 toCentre = Owner().TransformPoint(mesh->bounds.Centre()) - ray.origin;
  // The box's whole diagonal, twice what its bounding sphere needs. For a size of (2,2,1), a scale
  // of 1 and no radius it is 3; with the centre 10 ahead, the stretch runs from 7 to 13. This
  // keeps the tree's sweep short even when `maxDistance` is unlimited.
  const float reach = Length(mesh->bounds.Size() * Owner().WorldScale()) + radius;
  const float abreast = Dot(toCentre, ray.direction);
  const float from = std::max(abreast - reach, 0.0F);
  const float to = std::min(abreast + reach, maxDistance);
  if (!(from < to) || Distance(toCentre, ray.direction * abreast) > reach) return std::nullopt;

  std::optional<Hit> nearest;
  TriangleVisitor visitor([&](int number) {
    const Triangle triangle = mesh->TriangleAt(number, toWorld, ray.origin);
    auto hit = triangle.Cast({kZero, ray.direction}, radius, nearest ? nearest->distance : maxDistance);
    // A hit normal that opposes the winding's normal means the triangle was met from behind; a
    // mirrored object reverses its winding, and so the test. A refused hit leaves `nearest` alone
    // and can't hide a triangle further on.
    if (!hit || (!twoSided && (Dot(triangle.Normal(), hit->normal) < 0) != placed->mirrored)) return;
    hit->collider = this;
    // Has to precede the shift of the point below: the triangle's corners are still relative to
    // the ray's origin.
    hit->uv = mesh->UvAt(number, triangle.Weights(hit->point));
    hit->point += ray.origin;
    nearest = std::move(hit);
  });
  const auto local = [&](float distance) { return ToBullet(placed->toLocal * Vec4(ray.At(distance), 1)); };
  // Widened by a little more than the radius, so that the tree doesn't pass over a triangle that a
  // ray meets only within the edge tolerance.
  const btVector3 margin = ToBullet(placed->localPerMetre * (radius + reach * kEdgeTolerance));
  mesh->tree->performConvexcast(&visitor, local(from), local(to), -margin, margin);
  return nearest;
}

}  // namespace Corvendale::Engine
