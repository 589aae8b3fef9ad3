#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mapkit/globe/bounding_volume.h"

namespace Corvendale::MapKit {

struct TileNode;
using TileNodePtr = std::shared_ptr<const TileNode>;
struct ImplicitTiling;

// Where a tile lies in an implicit tiling: its level, and its index along each axis at that level.
struct TileCoordinates {
  int level = 0;
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::uint64_t z = 0;
};

// One tile of a 3D tileset as its tileset.json describes it. It never changes, so threads may share it.
struct TileNode {
  // The tile that holds the whole globe and has the tileset at this address as its content.
  static TileNodePtr Holding(std::string url);

  BoundingVolume volume;
  glm::dmat4 transform{1};  // from the content's space to the globe's
  double geometricError = 0;
  bool addsToParent = false;  // of its children: ADD, and not REPLACE
  bool zIsUp = false;         // in the content; else y
  int depth = 0;
  std::vector<std::string> contentUrls;
  std::vector<TileNodePtr> children;

  // Set on a tile that stands for a subtree of an implicit tiling. Its one content address is the subtree's file, which
  // holds the subtree's root and all below it.
  std::shared_ptr<const ImplicitTiling> tiling;
  TileCoordinates coordinates;
};

// The root tile of a tileset.json that was read from `url` as the content of `holder`. Throws FormatError.
TileNodePtr ParseTileset(std::string_view json, std::string_view url, const TileNode& holder = {});

// A relative reference keeps the base's query, which is where services put their keys. Throws FormatError if a remote
// tileset refers to a local file.
std::string ResolveUrl(std::string_view base, std::string_view reference);

}  // namespace Corvendale::MapKit
