#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "mapkit/globe/tile_tree.h"

namespace Corvendale::MapKit {

// What a tile draws. Its vertices lie in a frame close by, where floats are exact enough.
struct TileModel {
  struct Surface {
    Engine::MeshPtr mesh;
    Engine::Material material;
  };

  LocalFrame frame;
  std::vector<Surface> surfaces;
  std::size_t bytes = 0;  // of main memory

  // How far along the segment it first meets a triangle, from either side.
  std::optional<double> FirstHit(const Segment& segment) const;
};

enum class ModelDetail { Full, ShapeOnly };

// Reads b3dm or glb bytes as the content of that tile. Throws FormatError, also for content of any other kind. Any
// thread.
TileModel DecodeTileModel(std::string_view bytes, const TileNode& tile, ModelDetail detail = ModelDetail::Full);

}  // namespace Corvendale::MapKit
