#pragma once

#include "mapkit/flat/tile_map.h"
#include "maps/location_follower.h"

namespace Corvendale::Maps {

// A tiled map as a surface. Keep it on an object that is always active, so that it follows the big-map mode.
class FlatMapSurface : public MapSurface {
 public:
  // The front map is big while the big-map mode shows the first source; the world-size map always has its relief.
  enum class Kind { Front, WorldSize };

  FlatMapSurface(MapKit::TileMap& tiles, Kind kind) : tiles(tiles), kind(kind) {}

  MapKit::TileMap& Tiles() const { return *tiles; }

  Engine::Object& Content() const override { return tiles->Owner(); }
  Location Centre() const override { return tiles->Centre(); }
  void SetCentre(const Location& location) override { tiles->SetCentre(location); }
  Engine::Vec3 GeoToWorld(const Location& location, bool onTerrain) const override {
    return tiles->GeoToWorld(location, onTerrain);
  }
  Location WorldToGeo(const Engine::Vec3& position) const override { return tiles->WorldToGeo(position); }
  std::optional<std::uint64_t> GroundVersion() const override { return tiles->GroundVersion(); }
  float WorldRelativeScale() const override { return kind == Kind::WorldSize ? 1 : tiles->WorldRelativeScale(); }
  bool IsBig() const override { return kind == Kind::WorldSize || bigMap.IsVisible(); }
  MapExtentEvent Extent() const override;

 private:
  void OnCreated() override;

  Engine::Ref<MapKit::TileMap> tiles;
  Kind kind;
  BigMapWatcher bigMap;
  Subscriptions subscriptions;
};

// Creates a flat map when told to, keeps it centred on the chosen source, and steps its zoom.
class MapDriver : public LocationFollower {
 public:
  explicit MapDriver(FlatMapSurface& surface) : tiles(surface.Tiles()) { map = surface; }

  MapTarget target = MapTarget::SmallMap;
  float minZoom = 0;
  float maxZoom = MapKit::TileMap::kMaxZoom;

  void ZoomIn() { Zoom(ZoomState::ZoomIn); }
  void ZoomOut() { Zoom(ZoomState::ZoomOut); }

 private:
  void OnCreated() override;
  bool IsMapReady() const override { return mapInitialised; }

  void OnMapInitialised();
  void Zoom(ZoomState direction);

  Engine::Ref<MapKit::TileMap> tiles;
  bool mapCreated = false;
  bool mapInitialised = false;
};

// Starts the maps one after the other once the origin is known: first the small map, then the world-size map.
class MapInitManager : public Engine::Component {
 public:
  bool bigmapHasValue = false;  // off: the big-map mode is switched off at the start

 private:
  void Start() override;
  Task<> InitialiseMaps();

  bool mapInitHasStarted = false;
  InitState smallMapInitState = InitState::None;
  InitState worldsizeMapInitState = InitState::None;
  Listeners listeners;
};

}  // namespace Corvendale::Maps
