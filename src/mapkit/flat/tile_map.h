#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/signal.h"
#include "core/geo/location.h"
#include "mapkit/flat/map_tile.h"

namespace Corvendale::MapKit {

enum class ScalingType {
  // A tile is `tileSize` across in the parent's space. Heights are drawn at the scale of the ground around them, which
  // the projection stretches by 1 / cos(latitude).
  Custom,
  // One unit is one metre at the centre, whatever the zoom.
  WorldScale,
};

enum class Imagery { None, Street, Satellite };

// A slippy map in its object's xz plane, with the centre at the origin and north along +z.
//
// With custom scaling the map owns its object's scale, which is 1 at the zoom it was created with and doubles with
// each level: children grow with the map. Moving the object slides the map, and tiles follow so as to cover the
// parent's origin. Tiles load whether the object is active or not, and finish whether their downloads succeed or not.
class TileMap : public Engine::Component {
 public:
  static constexpr float kMaxZoom = 22;

  // Set these before Create.
  MapSources sources = MapSources::FromDeployment();
  ScalingType scaling = ScalingType::Custom;
  float tileSize = 0.7F;
  Engine::Layers tileLayer = Engine::Layers::Map;
  Engine::Material groundMaterial{.blend = Engine::Blend::Opaque};
  Engine::Ref<Engine::ClipVolume> clip;  // of the ground and the buildings
  std::vector<BuildingLayer> buildingLayers;

  // From inside Create, once the first tiles exist.
  Signal<> onInitialised;
  // Whatever stands on the map must be placed again: after a redraw, and when heights have arrived.
  Signal<> onUpdated;
  Signal<MapTile&> onTileCreated;
  // Again after each change of imagery, elevation or buildings. Never from inside a call to the map.
  Signal<MapTile&> onTileFinished;

  // Starts afresh if the map exists already. A centre without a usable value stands for 0°, 0°.
  void Create(const Location& centre, int zoom);
  bool IsCreated() const { return fetcher != nullptr; }

  // Both redraw. Before Create they only store the value; one that is not usable is ignored.
  void SetCentre(const Location& centre);
  void SetZoom(float level);
  const Location& Centre() const { return centre; }
  float Zoom() const { return zoom; }

  // Tiles cover the square that reaches this far from the parent's origin, in the parent's units.
  void SetViewExtent(float halfSize);
  void SetImagery(Imagery kind);
  // 0 is flat; 1 lays the ground at its height above the sea.
  void SetExaggeration(float factor);
  float Exaggeration() const { return exaggeration; }
  void SetBuildingsActive(bool active);
  bool AreBuildingsActive() const { return buildingsActive; }

  // The parent's units per metre on the ground at the centre, across or in height, at the present zoom.
  float WorldRelativeScale() const {
    return static_cast<float>(UnitsPerChart() / (kEquatorMetres * chartCentre.GroundScale()));
  }
  // Of the ground as it is drawn, in the object's own units; 0 off the active tiles.
  float ElevationAt(const Location& location) const;
  Engine::Vec3 GeoToLocal(const Location& location, bool queryTerrain = false) const;
  Engine::Vec3 GeoToWorld(const Location& location, bool queryTerrain = false) const;
  // Changes whenever GeoToLocal may give another point for some location: with a new centre or zoom, as tiles come
  // and go, and as their heights arrive. What is worked out from it can be kept until then.
  std::uint64_t GroundVersion() const { return groundVersion; }
  Location LocalToGeo(const Engine::Vec3& local) const;
  Location WorldToGeo(const Engine::Vec3& world) const;
  // The place that now lies at the parent's origin: the centre, unless the object has been moved.
  Location LocationAtParentOrigin() const;

  // At the zoom's whole part.
  TileId TileAt(const Location& location) const;
  const std::map<TileId, Engine::Ref<MapTile>>& ActiveTiles() const { return tiles; }
  bool AreTilesFinished() const;

 private:
  friend class MapTile;

  struct TileRange {
    TileId first;
    TileId last;

    bool Contains(TileId id) const;
    bool operator==(const TileRange&) const = default;
  };

  void LateUpdate() override;

  double UnitsPerChart() const;
  double LocalUnitsPerChart() const;
  float ObjectScale() const;
  Engine::Vec3 ChartToLocal(ChartPoint point) const;
  ChartPoint LocalToChart(const Engine::Vec3& local) const;
  ChartPoint ChartAtParentOrigin() const;
  // On the chart, the shorter way round from the centre.
  ChartPoint NearChart(const Location& location) const;
  float ElevationAt(ChartPoint point) const;
  TileSource ImagerySource() const;

  void Redraw();
  void Place(MapTile& tile) const;
  TileRange WantedRange() const;
  void CoverView();
  void DropTilesOutside(const TileRange& wanted);
  void AddTile(TileId id);
  void ShowIncomingTiles();
  void Reload(void (MapTile::*load)());

  Location centre{0, 0};
  ChartPoint chartCentre = ChartPoint::At(0, 0);
  float zoom = 16;
  int initialZoom = 16;
  float viewExtent = 0.5F;
  Imagery imagery = Imagery::Street;
  float exaggeration = 0;
  bool buildingsActive = true;

  std::shared_ptr<Fetcher> fetcher;
  std::shared_ptr<FailureLog> failures = std::make_shared<FailureLog>("TileMap");
  Engine::TexturePtr grid;
  std::optional<TileRange> range;
  std::map<TileId, Engine::Ref<MapTile>> tiles;
  // The tiles of the last zoom level stay in view for a moment, and the new ones hidden, while those load.
  std::vector<Engine::Ref<MapTile>> outgoing;
  double outgoingSince = 0;
  bool reliefChanged = false;
  std::uint64_t groundVersion = 0;
};

}  // namespace Corvendale::MapKit
