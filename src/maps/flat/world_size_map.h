#pragma once

#include <memory>
#include <set>

#include "mapkit/flat/tile_map.h"
#include "maps/map_surface.h"

namespace Corvendale::Maps {

// The shader switch that is 1 while the world-size buildings are shown.
inline constexpr std::string_view kBuildingsAreVisible = "_BUILDINGS_ARE_VISIBLE";

// Passes on what the map tells the modifiers of a building layer.
class EventSenderModifier : public MapKit::ObjectModifier {
 public:
  Signal<MapKit::BuildingEntity&, MapKit::MapTile&> OnRun;
  Signal<MapKit::BuildingEntity&> OnOnPoolItem;

  void Run(MapKit::BuildingEntity& entity, MapKit::MapTile& tile) override { OnRun.Send(entity, tile); }
  void OnPoolItem(MapKit::BuildingEntity& entity) override { OnOnPoolItem.Send(entity); }
};

// Hides the ground of each tile that gets buildings.
class TileMeshRendererDisabled : public MapKit::ObjectModifier {
 public:
  void Run(MapKit::BuildingEntity& /*entity*/, MapKit::MapTile& tile) override { tile.Ground().SetEnabled(false); }
};

// Lays a map under the real surroundings, with its ground at the origin level with this object's parent. The ground
// is invisible, and the buildings can be switched.
class WorldSizeMap : public Engine::Component {
 public:
  Engine::Ref<MapKit::TileMap> map;  // on or below this object
  float mapUpdateMinMovementDeg = 1e-7F;
  bool buildingsVisibleToggledOn = false;

 private:
  void Start() override;

  void WatchBuildings();
  void SetBuildingsVisible(bool visible);
  void OnOrigin(const Location& origin);
  void CreateMap();
  void PlaceInHeight();

  Location currentOrigin;
  bool buildingsVisible = false;
  std::set<Engine::Ref<MapKit::BuildingEntity>> activeBuildings;
  Listeners listeners;
};

}  // namespace Corvendale::Maps
