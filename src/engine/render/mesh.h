#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/render/gpu_backed.h"

namespace Corvendale::Engine {

// Triangles as plain data, which any thread may build. A triangle's front is the side from which its corners run
// clockwise. Every array but `positions` and `indices` is either empty or as long as `positions`.
struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;     // (0, 0) is a texture's bottom left
  std::vector<Vec4> extras;  // for custom shaders
  std::vector<Color> colors;
  std::vector<std::uint32_t> indices;

  // Joins four vertices that run clockwise.
  void AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
  // Adds another mesh's triangles, transformed.
  void Append(const MeshData& other, const Mat4& transform = Mat4(1));
  // Smooth across shared vertices.
  void RecalculateNormals();
  // Gives every vertex this colour.
  MeshData& Paint(Color color);
};

// The usual shapes, centred on the origin.
namespace Primitives {

// In the xy plane, seen from -z.
MeshData Quad(Vec2 size = Vec2(1));
// In the xz plane, seen from above: (columns + 1) × (rows + 1) vertices, row by row from the south-west.
MeshData Grid(Vec2 size, int columns, int rows);
// In the xz plane, seen from above.
MeshData Disc(float radius = 0.5F, int segments = 48);
MeshData Box(Vec3 size = Vec3(1));
MeshData Sphere(float radius = 0.5F, int segments = 24);
// Along y. Without caps it is an open tube.
MeshData Cylinder(float radius = 0.5F, float height = 1, int segments = 32, bool caps = true);
// Along y, tip up.
MeshData Cone(float radius = 0.5F, float height = 1, int segments = 32);

}  // namespace Primitives

class Mesh;
using MeshPtr = std::shared_ptr<Mesh>;

// Triangles that renderers and colliders share. Any thread may create one; once in the scene it is the main thread's.
class Mesh : public GpuBacked {
 public:
  // Throws std::invalid_argument for an index out of range or an array of the wrong length, as do Set and Edit.
  explicit Mesh(MeshData data);
  static MeshPtr Create(MeshData data) { return std::make_shared<Mesh>(std::move(data)); }

  // One unit across and shared by all, so never edited. Renderers of one mesh are drawn together.
  static const MeshPtr& Quad();
  static const MeshPtr& Cube();
  static const MeshPtr& Sphere();
  static const MeshPtr& Cylinder();

  const MeshData& Data() const { return data; }
  const Bounds& LocalBounds() const { return bounds; }
  std::size_t TriangleCount() const { return data.indices.size() / 3; }

  void Set(MeshData replacement);
  // Changes the data in place: `mesh.Edit([&](MeshData& data) { data.positions[0] = corner; })`.
  template <class Change>
  void Edit(Change&& change) {
    change(data);
    Accept();
  }

 private:
  void Accept();

  MeshData data;
  Bounds bounds;
};

}  // namespace Corvendale::Engine
