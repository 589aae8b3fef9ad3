#pragma once

#include <string_view>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "mapkit/flat/tile_id.h"

// Picture and elevation tiles. All of this may run on any thread; the decoders throw FormatError.
namespace Corvendale::MapKit {

// That window of a PNG or JPEG tile, smoothly enlarged.
Engine::Bitmap DecodeImagery(std::string_view bytes, TileWindow window = {});

// What a tile shows while it has no picture.
Engine::Bitmap NeutralGrid();

// The heights of one tile's ground, in metres. Default-constructed, it is flat at zero.
class Relief {
 public:
  // From that window of a Terrain-RGB tile.
  static Relief Decode(std::string_view bytes, TileWindow window = {}, float exaggeration = 1);

  bool IsFlat() const { return heights.empty(); }
  // (0, 0) is the tile's south-west corner and (1, 1) its north-east one.
  float HeightAt(Engine::Vec2 place) const;
  // The ground, `edge` across and centred on the origin.
  Engine::MeshData BuildMesh(float edge) const;

 private:
  static constexpr int kCells = 24;

  std::vector<float> heights;  // at the corners of the cells, row by row from the south-west
};

}  // namespace Corvendale::MapKit
