/*
 * Generates triangle meshes as plain arrays and validates them before a mesh accepts them. Most
 * shapes sample a surface function over a grid; solids with several parts are joined by Append,
 * which pads optional per-vertex arrays to match the positions. The generators share one winding,
 * for which the cross product in RecalculateNormals points out of the front. Data given to Set
 * goes through Accept, which either computes the bounds or empties the mesh and throws.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Corvendale::Engine {
namespace {

constexpr float kFullTurn = 2 * kPi;

// Appends per-vertex values, filling in for whichever mesh has none.
template <class T>
void AppendChannel(std::vector<T>& to, std::size_t toCount, const std::vector<T>& from, std::size_t fromCount, T fill) {
  // A channel that neither mesh has stays empty. Otherwise both gaps are filled: 4 vertices
  // without colours joined to 3 with them give 4 fills, then the 3.
  if (to.empty() && from.empty()) return;
  to.resize(toCount, fill);
  to.insert(to.end(), from.begin(), from.end());
  to.resize(toCount + fromCount, fill);
}

struct SurfacePoint {
  Vec3 position;
  Vec3 normal;
};

// A sheet over the unit square, whose front is the side from which u runs to the right and v up.
template <class Surface>
MeshData Sheet(int columns, int rows, Surface surface) {
  MeshData mesh;
  for (int row = 0; row <= rows; ++row) {
    for (int column = 0; column <= columns; ++column) {
      // Both counts must be at least 1, as they divide. A surface that closes on itself still gets
      // separate first and last columns, so u reaches 1 at the seam.
      const Vec2 uv = Vec2(column, row) / Vec2(columns, rows);
      const SurfacePoint point = surface(uv);
      mesh.positions.push_back(point.position);
      mesh.normals.push_back(point.normal);
      mesh.uvs.push_back(uv);
      if (row == 0 || column == 0) continue;
      const auto corner = static_cast<std::uint32_t>(mesh.positions.size() - 1);
      // Closes the cell below and left of this vertex. With 1 column, vertex 3 gives 0, 2, 3, 1:
      // clockwise seen from the front.
      mesh.AddQuad(corner - columns - 2, corner - 1, corner, corner - columns - 1);
    }
  }
  return mesh;
}

Vec3 Outward(float turns) { return {std::cos(turns * kFullTurn), 0, std::sin(turns * kFullTurn)}; }

// Places a disc as the lid (side 1) or the base (side -1) of a solid.
Mat4 CapTransform(float height, float side) {
  // Side -1 negates both x and y, a half turn about z and not a mirror, so the disc keeps its
  // winding and faces down.
  return {Vec4(side, 0, 0, 0), Vec4(0, side, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, side * height / 2, 0, 1)};
}

bool IsConsistent(const MeshData& data) {
  const std::size_t count = data.positions.size();
  const auto fits = [count](const auto& channel) { return channel.empty() || channel.size() == count; };
  return fits(data.normals) && fits(data.uvs) && fits(data.extras) && fits(data.colors) &&
         data.indices.size() % 3 == 0 &&
         std::ranges::all_of(data.indices, [count](std::uint32_t index) { return index < count; });
}

}  // namespace

void MeshData::AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  indices.insert(indices.end(), {a, b, c, a, c, d});
}

void MeshData::Append(const MeshData& other, const Mat4& transform) {
  // Taken before positions grow, as it is both the padding length and the offset for the new
  // indices.
  const std::size_t first = positions.size();
  const std::size_t count = other.positions.size();
  AppendChannel(normals, first, other.normals, count, Vec3(0, 1, 0));
  AppendChannel(uvs, first, other.uvs, count, Vec2(0));
  AppendChannel(extras, first, other.extras, count, Vec4(0));
  AppendChannel(colors, first, other.colors, count, kWhite);
  for (const Vec3& position : other.positions) positions.emplace_back(transform * Vec4(position, 1));
  // The inverse transpose keeps normals perpendicular under uneven scaling, but not their length.
  const glm::mat3 normalTransform = glm::transpose(glm::inverse(glm::mat3(transform)));
  for (std::size_t i = first; i < normals.size(); ++i) normals[i] = Normalized(normalTransform * normals[i]);
  for (const std::uint32_t index : other.indices) indices.push_back(static_cast<std::uint32_t>(first + index));
}

void MeshData::RecalculateNormals() {
  normals.assign(positions.size(), Vec3(0));
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vec3& origin = positions.at(indices[i]);
    // The length is twice the triangle's area, so larger triangles weigh more at shared vertices.
    // An index out of range throws here, before the unchecked write to normals.
    const Vec3 weighted = glm::cross(positions.at(indices[i + 1]) - origin, positions.at(indices[i + 2]) - origin);
    for (std::size_t corner = 0; corner < 3; ++corner) normals[indices[i + corner]] += weighted;
  }
  for (Vec3& normal : normals) {
    const float length = glm::length(normal);
    // A zero sum, as for a vertex in no triangle, cannot be normalized and becomes up.
    normal = length > 0 ? normal / length : Vec3(0, 1, 0);
  }
}

MeshData& MeshData::Paint(Color color) {
  colors.assign(positions.size(), color);
  return *this;
}

namespace Primitives {

MeshData Quad(Vec2 size) {
  return Sheet(1, 1, [&](Vec2 uv) { return SurfacePoint{Vec3((uv - 0.5F) * size, 0), {0, 0, -1}}; });
}

MeshData Grid(Vec2 size, int columns, int rows) {
  return Sheet(columns, rows, [&](Vec2 uv) {
    const Vec2 ground = (uv - 0.5F) * size;
    return SurfacePoint{{ground.x, 0, ground.y}, {0, 1, 0}};
  });
}

MeshData Disc(float radius, int segments) {
  MeshData mesh{.positions = {Vec3(0)}, .uvs = {Vec2(0.5F)}};
  for (int i = 0; i < segments; ++i) {
    const Vec3 outward = Outward(static_cast<float>(i) / segments);
    mesh.positions.push_back(outward * radius);
    mesh.uvs.push_back(Vec2(outward.x, outward.z) / 2.0F + 0.5F);
    // This order faces up, and the modulo closes the circle: with 4 segments, i = 3 gives 0, 1, 4.
    mesh.indices.insert(mesh.indices.end(), {0, (i + 1u) % segments + 1, i + 1u});
  }
  mesh.normals.assign(mesh.positions.size(), Vec3(0, 1, 0));
  return mesh;
}

MeshData Box(Vec3 size) {
  MeshData mesh;
  for (const Vec3& normal : {kRight, kLeft, kUp, kDown, kForward, kBack}) {
    const Vec3 up = normal.y == 0 ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
    const Vec3 right = glm::cross(normal, up);
    // Faces share no vertices, which keeps the shading flat up to the edges.
    mesh.Append(Sheet(1, 1, [&](Vec2 uv) {
      return SurfacePoint{(normal / 2.0F + right * (uv.x - 0.5F) + up * (uv.y - 0.5F)) * size, normal};
    }));
  }
  return mesh;
}

MeshData Sphere(float radius, int segments) {
  return Sheet(segments, segments / 2, [&](Vec2 uv) {
    // Maps v from 0 to 1 onto -90 to 90 degrees, so the first and last rows collapse into the
    // poles.
    const float latitude = (uv.y - 0.5F) * kFullTurn / 2;
    const Vec3 normal = Outward(uv.x) * std::cos(latitude) + Vec3(0, std::sin(latitude), 0);
    return SurfacePoint{normal * radius, normal};
  });
}

MeshData Cylinder(float radius, float height, int segments, bool caps) {
  MeshData mesh = Sheet(segments, 1, [&](Vec2 uv) {
    return SurfacePoint{Outward(uv.x) * radius + Vec3(0, (uv.y - 0.5F) * height, 0), Outward(uv.x)};
  });
  if (caps) {
    for (const float side : {1.0F, -1.0F}) mesh.Append(Disc(radius, segments), CapTransform(height, side));
  }
  return mesh;
}

MeshData Cone(float radius, float height, int segments) {
  // The normal is perpendicular to a side that runs inwards by radius while rising by height: 3
  // and 4 give 0.8 outward and 0.6 up.
  MeshData mesh = Sheet(segments, 1, [&](Vec2 uv) {
    return SurfacePoint{Outward(uv.x) * radius * (1 - uv.y) + Vec3(0, (uv.y - 0.5F) * height, 0),
                        Normalized(Outward(uv.x) * height + Vec3(0, radius, 0))};
  });
  mesh.Append(Disc(radius, segments), CapTransform(height, -1));
  return mesh;
}

}  // namespace Primitives

Mesh::Mesh(MeshData data) { Set(std::move(data)); }

// Built on the first call, then the same mesh for every caller, as with the three below.
const MeshPtr& Mesh::Quad() {
  static const MeshPtr mesh = Create(Primitives::Quad());
  return mesh;
}

const MeshPtr& Mesh::Cube() {
  static const MeshPtr mesh = Create(Primitives::Box());
  return mesh;
}

const MeshPtr& Mesh::Sphere() {
  static const MeshPtr mesh = Create(Primitives::Sphere());
  return mesh;
}

const MeshPtr& Mesh::Cylinder() {
  static const MeshPtr mesh = Create(Primitives::Cylinder());
  return mesh;
}

void Mesh::Set(MeshData replacement) {
  data = std::move(replacement);
  Accept();
}

void Mesh::Accept() {
  // Comes before the check because rejected data changes the mesh too, by emptying it.
  MarkChanged();
  bounds = {};
  if (!IsConsistent(data)) {
    data = {};
    throw std::invalid_argument("The mesh's arrays do not agree");
  }
  for (const Vec3& position : data.positions) bounds.Include(position);
}

}  // namespace Corvendale::Engine
