#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/mesh_collider.h"
#include "engine/render/preload.h"
#include "mapkit/globe/tile_model.h"
#include "mapkit/streaming.h"

namespace Corvendale::MapKit {

// All that a tile's content addresses held.
struct TileContent {
  std::vector<TileModel> models;
  std::vector<TileNodePtr> tilesets;  // the roots of external ones, or of an implicit tiling's subtree
  std::vector<std::shared_ptr<const Engine::CollisionMesh>> collisions;  // one for each surface, or none
  Engine::Preload preload;
  std::size_t bytes = 0;
};

// Fetches and decodes the content of one tileset's tiles. Its tasks keep it alive. Main thread.
class ContentLoader {
 public:
  explicit ContentLoader(std::string url) : top(TileNode::Holding(std::move(url))) {}

  // The tile that has the tileset as its content.
  const TileNodePtr& Top() const { return top; }
  FailureLog& Failures() { return failures; }

  // Throws HttpError or FormatError.
  static Task<TileContent> Load(std::shared_ptr<ContentLoader> self, TileNodePtr tile, ModelDetail detail,
                                bool withColliders);
  // The height of the topmost surface of the most detailed tiles there, if any. Throws as Load does.
  static Task<std::optional<double>> HeightAt(std::shared_ptr<ContentLoader> self, GlobePosition place);

 private:
  static constexpr Duration kTimeout = 20s;
  static constexpr std::size_t kShapeCacheBytes = 32 << 20;

  struct Probe {
    Segment line;
    int loadsLeft;
  };

  static Task<TileContent> LoadSubtree(std::shared_ptr<ContentLoader> self, TileNodePtr tile);
  static Task<std::optional<double>> FirstHit(std::shared_ptr<ContentLoader> self, TileNodePtr tile, Probe* probe);
  static Task<std::shared_ptr<const TileContent>> ShapeOf(std::shared_ptr<ContentLoader> self, TileNodePtr tile);

  TileNodePtr top;
  Fetcher fetcher{kTimeout};
  FailureLog failures{"Tileset"};
  LruCache<TileContent> shapes{kShapeCacheBytes};
};

}  // namespace Corvendale::MapKit
