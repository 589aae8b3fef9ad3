#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapkit/globe/tile_tree.h"
#include "mapkit/streaming.h"

// Implicit tiling: a quadtree or octree that subdivides its root's volume, whose tiles are listed by bits in subtree
// files rather than one by one in the tileset.json.
namespace Corvendale::MapKit {

// What all tiles of one implicit tiling share. It never changes.
struct ImplicitTiling {
  static constexpr int kMostSubtreeLevels = 16;
  static constexpr int kMostLevels = 32;  // deeper levels are left out

  bool octree = false;
  int subtreeLevels = 1;
  int availableLevels = 1;
  // Resolved addresses with {level}, {x}, {y} and {z} in them.
  std::string subtreeUrl;
  std::vector<std::string> contentUrls;  // one for each content that a tile may have

  // The root's volume: a region, or else a box in the globe's space.
  std::optional<std::array<double, 6>> region;
  Ecef centre{0};
  glm::dmat3 halfAxes{0};

  double geometricError = 0;  // of the root; it halves with each level
  glm::dmat4 transform{1};
  bool addsToParent = false;
  bool zIsUp = false;
};

// The tile that stands for the subtree whose root lies `at`.
TileNodePtr SubtreeTile(std::shared_ptr<const ImplicitTiling> tiling, const TileCoordinates& at, int depth);

// A subtree file that has been read, less the buffers that are in other files.
struct SubtreeFile {
  struct Buffer {
    std::string url;  // empty for the binary chunk
    std::size_t length = 0;
  };
  struct View {
    std::size_t buffer = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
  };
  // Of each tile, content or child subtree: all the same, or one bit each in a buffer view.
  struct Availability {
    bool constant = false;
    std::optional<std::size_t> view;
  };

  std::string binary;
  std::vector<Buffer> buffers;
  std::vector<View> views;
  Availability tiles;
  std::vector<Availability> contents;
  Availability childSubtrees;

  // Of those buffers that are not the binary chunk, in their order.
  std::vector<std::string> ExternalUrls() const;
};

// Reads a binary or JSON subtree that was fetched from `url`. Metadata is not read. Throws FormatError.
SubtreeFile ReadSubtree(std::string_view bytes, std::string_view url);

struct Subtree {
  TileNodePtr root;  // null if the subtree's root is not available
  std::size_t bytes = 0;
};

// The tiles of the subtree that `holder` stands for, with the bytes of the buffers at `file.ExternalUrls()`. Below its
// deepest level are the tiles that stand for its child subtrees. Throws FormatError.
Subtree ExpandSubtree(const SubtreeFile& file, const std::vector<Bytes>& externalBuffers, const TileNode& holder);

}  // namespace Corvendale::MapKit
