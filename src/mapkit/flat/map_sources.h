#pragma once

#include <string>

#include "mapkit/flat/tile_id.h"
#include "mapkit/streaming.h"

namespace Corvendale::MapKit {

// Where one kind of tile comes from.
struct TileSource {
  std::string url;  // http, https or file, with {z}, {x} and {y}; empty for none
  int maxZoom = 19;
  // How many levels further up to look when a tile is not there.
  int fallbackLevels = 0;
};

struct MapSources {
  TileSource street;
  TileSource satellite;
  TileSource elevation;  // Terrain-RGB
  TileSource buildings;  // vector tiles with a "building" layer

  // The deployment's services, and the demo area's files where it names none.
  static MapSources FromDeployment();
};

// A tile's bytes, or those of an ancestor with the tile's part of it.
struct SourceTile {
  Bytes bytes;  // null if the source has nothing there
  TileWindow window;
};

// Throws what Fetcher::Get throws.
Task<SourceTile> FetchTile(std::shared_ptr<Fetcher> fetcher, TileSource source, TileId tile);

}  // namespace Corvendale::MapKit
