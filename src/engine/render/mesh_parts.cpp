/*
 * Both functions append a painted primitive to the caller's mesh and place it with a matrix, so a
 * model of many parts ends up in one MeshData.
 */
#include "engine/render/mesh_parts.h"

#include <glm/gtc/matrix_transform.hpp>

namespace Corvendale::Engine {
namespace {

constexpr int kBlobSegments = 16;
constexpr int kRodSegments = 12;

}  // namespace

void AddBlob(MeshData& mesh, const Vec3& centre, const Vec3& size, Color color) {
  mesh.Append(Primitives::Sphere(0.5F, kBlobSegments).Paint(color), glm::scale(glm::translate(Mat4(1), centre), size));
}

void AddRod(MeshData& mesh, const Vec3& from, const Vec3& to, float radius, Color color) {
  // The cylinder already has its full length, so this only turns and centres it.
  mesh.Append(Primitives::Cylinder(radius, Distance(from, to), kRodSegments).Paint(color),
              glm::translate(Mat4(1), (from + to) / 2.0F) * glm::mat4_cast(FromToRotation(kUp, to - from)));
}

}  // namespace Corvendale::Engine
