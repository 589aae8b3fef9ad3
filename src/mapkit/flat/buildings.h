#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "mapkit/flat/raster_tile.h"
#include "mapkit/flat/vector_tile.h"

// From footprints to roofs and walls. All of this may run on any thread.
namespace Corvendale::MapKit {

// True for no feature, and for a "height" that is absent, not a number (which is logged) or at most 3 m.
bool BuildingIsOfUnknownHeight(const VectorFeature* feature);

enum class PassType { BuildingsOfKnownHeight, BuildingsOfUnknownHeight };

// Keeps only the buildings of known, or only those of unknown height.
struct BuildingHeightKnowledgeFilter {
  PassType pass = PassType::BuildingsOfKnownHeight;

  bool Passes(const VectorFeature& feature) const;
};

// One polygon of a feature while it is being shaped.
struct FeatureMesh {
  std::vector<Engine::Vec3> vertices;
  std::vector<Engine::Vec3> normals;
  std::vector<Engine::Vec4> tangents;
  std::array<std::vector<Engine::Vec2>, 3> uvs;
  std::vector<std::vector<std::uint32_t>> submeshes;
  std::vector<std::uint32_t> edges;  // pairs of vertices along the rings

  // The filled polygon, lying on the relief of a tile that is `edge` across and centred on the origin.
  static FeatureMesh Footprint(const Rings& polygon, const Relief& relief, float edge);
};

// Lifts a footprint to a roof and hangs walls from it. Channel 1 gives each wall its own unit square; channel 2 holds
// a wall's length and height, and the largest float on a roof.
struct WorldSizeBuildingHeightModifier {
  std::string heightPropertyName = "height";
  std::string minHeightPropertyName = "min_height";
  float fixedHeightForUnknownHeight = 30;
  bool separateSubmesh = true;

  // `unitsPerMetre` is the mesh's length for a metre of height.
  void Run(const VectorFeature* feature, FeatureMesh& mesh, float unitsPerMetre = 1) const;
};

// Which buildings a layer shows, and how they are extruded.
struct BuildingShaping {
  std::optional<BuildingHeightKnowledgeFilter> filter;
  WorldSizeBuildingHeightModifier modifier;
};

// One mesh of the buildings whose middle lies in the window. `uvs` is channel 0, and `extras` channels 1 and 2.
Engine::MeshData BuildBuildings(std::span<const VectorFeature> features, TileWindow window, const Relief& relief,
                                float edge, const BuildingShaping& shaping, float unitsPerMetre = 1);

}  // namespace Corvendale::MapKit
