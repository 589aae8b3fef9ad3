/*
 * Extrudes the building footprints of a vector tile into one mesh. BuildBuildings takes each
 * polygon through the same steps: InWindow rescales it to the wanted part of the tile or drops it,
 * Footprint lays it on the relief, the modifier lifts it to a roof and adds walls, and Append
 * joins it to the rest. The order matters, because the walls hang from vertices that have already
 * been lifted. Nothing is kept between calls.
 */
#include "mapkit/flat/buildings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/logging/logger.h"

namespace Corvendale::MapKit {
namespace {

using Engine::Vec2;
using Engine::Vec3;

const Logger kLog("WorldSizeBuildingHeightModifier");

struct Heights {
  float min = 0;
  float max = 0;
};

Heights QueryHeights(const VectorFeature& feature, const WorldSizeBuildingHeightModifier& settings) {
  if (BuildingIsOfUnknownHeight(&feature)) return {0, settings.fixedHeightForUnknownHeight};
  // An absent property is fine and keeps the default of 0. One that is not a number is logged and
  // returns false, which also keeps the minimum from being read after a bad maximum.
  const auto read = [&feature](const std::string& property, float& height) {
    if (!feature.Has(property)) return true;
    const auto number = feature.Number(property);
    if (!number) kLog.Error("Property: '{}' must contain a numerical value for extrusion.", property);
    height = number.value_or(height);
    return number.has_value();
  };
  Heights heights;
  if (read(settings.heightPropertyName, heights.max)) read(settings.minHeightPropertyName, heights.min);
  return heights;
}

// Turns the roof's texture to lie along its first edge.
void AlignRoofTexture(FeatureMesh& mesh) {
  if (mesh.vertices.size() < 2) return;
  const Vec3 edge = mesh.vertices[1] - mesh.vertices[0];
  // Two points above each other give no direction, and normalising a zero vector would spoil the
  // coordinates.
  if (edge.x == 0 && edge.z == 0) return;
  // Turns the edge onto the second axis: an edge of x 3 and z 4 gives (0.8, 0.6), which takes the
  // offset (3, 4) to (0, 5).
  const Vec2 turn = glm::normalize(Vec2(edge.z, edge.x));  // the cosine and the sine
  for (Vec2& uv : mesh.uvs[0]) uv = {turn.x * uv.x - turn.y * uv.y, turn.y * uv.x + turn.x * uv.y};
}

// The ends are passed by value because the caller takes them from mesh.vertices, which the insert
// below may reallocate. Four new vertices for the wall let it have its own normal instead of
// sharing the roof's.
void AddWall(FeatureMesh& mesh, Vec3 from, Vec3 to, float height) {
  const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
  const Vec3 drop{0, -height, 0};
  const float length = Engine::Distance(from, to);
  mesh.vertices.insert(mesh.vertices.end(), {from, to, from + drop, to + drop});
  mesh.normals.insert(mesh.normals.end(), 4, Engine::Normalized(Engine::Cross(to - from, drop)));
  mesh.tangents.insert(mesh.tangents.end(), 4, Engine::Vec4(Engine::Normalized(to - from), 0));
  mesh.uvs[0].insert(mesh.uvs[0].end(), {{0, 0}, {length, 0}, {0, -height}, {length, -height}});
  mesh.uvs[1].insert(mesh.uvs[1].end(), {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  mesh.uvs[2].insert(mesh.uvs[2].end(), 4, Vec2(length, height));
  mesh.submeshes.back().insert(mesh.submeshes.back().end(), {n, n + 1, n + 2, n + 1, n + 3, n + 2});
}

// The polygon in the window's own coordinates, if its middle lies there.
std::optional<Rings> InWindow(const Rings& polygon, TileWindow window) {
  // The window's top is measured downwards and the polygon's second coordinate upwards. With left
  // 0.5, top 0 and size 0.5 the corner is (0.5, 0.5), and the point (0.75, 0.75) becomes (0.5,
  // 0.5).
  const Vec2 corner(window.left, 1 - window.top - window.size);
  const auto convert = [&](Vec2 place) { return (place - corner) / static_cast<float>(window.size); };
  Engine::Bounds bounds;
  for (const Vec2& place : polygon.front()) bounds.Include(Vec3(convert(place), 0));
  const Vec3 middle = bounds.Centre();
  // The range is half-open, so that a middle on the line between two windows belongs to one of
  // them and the building is neither doubled nor lost. Parts that stick out of the window are
  // kept.
  if (middle.x < 0 || middle.x >= 1 || middle.y < 0 || middle.y >= 1) return std::nullopt;
  Rings converted = polygon;
  for (Ring& ring : converted) std::ranges::transform(ring, ring.begin(), convert);
  return converted;
}

void Append(Engine::MeshData& all, const FeatureMesh& mesh) {
  const auto first = static_cast<std::uint32_t>(all.positions.size());
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    all.positions.push_back(mesh.vertices[i]);
    all.normals.push_back(mesh.normals[i]);
    all.uvs.push_back(mesh.uvs[0][i]);
    all.extras.emplace_back(mesh.uvs[1][i], mesh.uvs[2][i]);
  }
  for (const auto& submesh : mesh.submeshes) {
    // Indices count from the mesh's own first vertex; with 8 positions already there, index 3
    // becomes 11.
    for (const std::uint32_t index : submesh) all.indices.push_back(first + index);
  }
}

}  // namespace

bool BuildingIsOfUnknownHeight(const VectorFeature* feature) {
  constexpr float kPlaceholderMetres = 3;  // what providers give a building that nobody has measured
  if (feature == nullptr || !feature->Has("height")) return true;
  const auto height = feature->Number("height");
  if (!height) kLog.Error("Property: 'height' must contain a numerical value.");
  return height.value_or(0) <= kPlaceholderMetres;
}

bool BuildingHeightKnowledgeFilter::Passes(const VectorFeature& feature) const {
  switch (pass) {
    case PassType::BuildingsOfKnownHeight:
      return !BuildingIsOfUnknownHeight(&feature);
    case PassType::BuildingsOfUnknownHeight:
      return BuildingIsOfUnknownHeight(&feature);
  }
  return true;
}

FeatureMesh FeatureMesh::Footprint(const Rings& polygon, const Relief& relief, float edge) {
  FeatureMesh mesh;
  for (const Ring& ring : polygon) {
    const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    const auto count = static_cast<std::uint32_t>(ring.size());
    for (std::uint32_t i = 0; i < count; ++i) {
      const Vec2 place = (ring[i] - 0.5F) * edge;
      mesh.vertices.emplace_back(place.x, relief.HeightAt(ring[i]), place.y);
      mesh.uvs[0].push_back(place);
      mesh.edges.insert(mesh.edges.end(), {first + i, first + (i + 1) % count});
    }
  }
  mesh.normals.assign(mesh.vertices.size(), Engine::kUp);
  mesh.tangents.assign(mesh.vertices.size(), Engine::Vec4(Engine::kRight, 0));
  mesh.submeshes.push_back(Triangulate(polygon));
  return mesh;
}

void WorldSizeBuildingHeightModifier::Run(const VectorFeature* feature, FeatureMesh& mesh, float unitsPerMetre) const {
  if (feature == nullptr || mesh.vertices.empty() || feature->polygons.empty()) return;
  const Heights metres = QueryHeights(*feature, *this);
  const Heights heights{metres.min * unitsPerMetre, metres.max * unitsPerMetre};
  const auto [lowest, highest] = std::ranges::minmax(mesh.vertices, {}, [](const Vec3& vertex) { return vertex.y; });
  // A building that starts at the ground gets walls long enough for its lowest corner. On ground
  // from 2 to 5 with a height of 10, the roof lies at 15 and walls of 13 reach down to 2. With a
  // minimum of 4 the walls are 6 long and end at 9, which is 4 above the highest corner.
  const float wallHeight = heights.max - heights.min + (heights.min > 0 ? 0 : highest.y - lowest.y);

  for (Vec3& vertex : mesh.vertices) vertex.y = highest.y + heights.max;
  AlignRoofTexture(mesh);
  mesh.uvs[1].assign(mesh.vertices.size(), Vec2(0.5F));
  mesh.uvs[2].assign(mesh.vertices.size(), Vec2(std::numeric_limits<float>::max()));

  if (separateSubmesh || mesh.submeshes.empty()) mesh.submeshes.emplace_back();
  // The edges still point at roof vertices, because walls are only appended behind them.
  for (std::size_t i = 0; i + 1 < mesh.edges.size(); i += 2) {
    AddWall(mesh, mesh.vertices[mesh.edges[i]], mesh.vertices[mesh.edges[i + 1]], wallHeight);
  }
}

Engine::MeshData BuildBuildings(std::span<const VectorFeature> features, TileWindow window, const Relief& relief,
                                float edge, const BuildingShaping& shaping, float unitsPerMetre) {
  Engine::MeshData all;
  for (const VectorFeature& feature : features) {
    for (const Rings& polygon : feature.polygons) {
      const auto rings = InWindow(polygon, window);
      if (!rings || (shaping.filter && !shaping.filter->Passes(feature))) continue;
      FeatureMesh mesh = FeatureMesh::Footprint(*rings, relief, edge);
      shaping.modifier.Run(&feature, mesh, unitsPerMetre);
      Append(all, mesh);
    }
  }
  return all;
}

}  // namespace Corvendale::MapKit
