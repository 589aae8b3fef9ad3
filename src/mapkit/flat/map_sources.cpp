/*
 * Chooses for each kind of tile the configured service or else the demo files, and fetches a tile
 * by climbing to its ancestors until one has bytes.
 */
#include "mapkit/flat/map_sources.h"

#include "core/settings/deployment.h"
#include "engine/assets/assets.h"
#include "mapkit/demo_area.h"

namespace Corvendale::MapKit {

MapSources MapSources::FromDeployment() {
  const auto choose = [](TileSource service, std::string_view demoTiles) {
    if (!service.url.empty()) return service;
    // The fallback of 18 - 11 = 7 levels lets a tile at the highest zoom reach the lowest.
    return TileSource{FileUrl(Engine::AssetPath(demoTiles)), DemoArea::kMaxZoom,
                      DemoArea::kMaxZoom - DemoArea::kMinZoom};
  };
  // Services of elevation and buildings stop at different levels, so those fall back.
  const Deployment& deployment = Deployment::Current();
  return {choose({deployment.mapStreetUrl}, DemoArea::kStreetTiles),
          choose({deployment.mapSatelliteUrl}, DemoArea::kSatelliteTiles),
          choose({.url = deployment.mapElevationUrl, .maxZoom = 14, .fallbackLevels = 2}, DemoArea::kElevationTiles),
          choose({.url = deployment.mapBuildingsUrl, .maxZoom = 16, .fallbackLevels = 2}, DemoArea::kBuildingTiles)};
}

Task<SourceTile> FetchTile(std::shared_ptr<Fetcher> fetcher, TileSource source, TileId tile) {
  const int nearest = std::max(0, tile.zoom - source.maxZoom);
  // Without a source, -1 keeps the loop from running. At zoom 18 with a maximum of 14 and 2
  // fallback levels, nearest is 4 and furthest 6, so zooms 14, 13 and 12 are asked in turn.
  const int furthest = source.url.empty() ? -1 : std::min(tile.zoom, nearest + source.fallbackLevels);
  for (int levelsUp = nearest; levelsUp <= furthest; ++levelsUp) {
    std::string url = tile.Ancestor(levelsUp).Address(source.url);
    Bytes bytes = co_await fetcher->Get(std::move(url));
    if (bytes) co_return SourceTile{std::move(bytes), TileWindow::Of(tile, levelsUp)};
  }
  co_return SourceTile{};
}

}  // namespace Corvendale::MapKit
