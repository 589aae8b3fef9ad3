#pragma once

#include <memory>

#include "core/async/clock.h"
#include "mapkit/globe/tileset.h"
#include "maps/map_surface.h"

namespace Corvendale::Maps {

// A georeference and its tileset as a surface. Keep it on an object that is always active.
//
// The terrain's height takes time to find, so GeoToWorld and Place know only the plane of the frame. What must stand
// on the terrain keeps a TerrainPoint.
class GlobeMapSurface : public MapSurface {
 public:
  // Without an extent the map is endless.
  explicit GlobeMapSurface(MapKit::Georeference& geoRef, const MapExtentEvent& extent = EndlessExtent())
      : geoRef(geoRef), extent(extent) {}

  // Heights that were measured before are to be measured again.
  Signal<> onTerrainChanged;

  MapKit::Georeference& GeoRef() const { return *geoRef; }
  // The tileset to measure on; none while the map is put away.
  const Engine::Ref<MapKit::Tileset>& Terrain() const { return tileset; }
  void SetTerrain(Engine::Ref<MapKit::Tileset> value);

  Engine::Object& Content() const override { return geoRef->Owner(); }
  Location Centre() const override { return geoRef->OriginLocation(); }
  void SetCentre(const Location& location) override { geoRef->SetOriginLocation(location); }
  Engine::Vec3 GeoToWorld(const Location& location, bool onTerrain) const override;
  Location WorldToGeo(const Engine::Vec3& position) const override;
  float WorldRelativeScale() const override { return Scale() * static_cast<float>(geoRef->Scale()); }
  bool IsBig() const override { return true; }
  MapExtentEvent Extent() const override { return extent; }

 private:
  friend class TerrainPoint;

  void OnCreated() override;
  // Notices a tileset that gets its address late.
  void Update() override;

  Engine::Ref<MapKit::Georeference> geoRef;
  MapExtentEvent extent;
  Engine::Ref<MapKit::Tileset> tileset;
  std::string terrainUrl;
  std::shared_ptr<int> queryTicket = std::make_shared<int>();  // each running height query holds a copy
  Subscription geoRefChanges;
};

// A place on a globe's terrain. It has its location at once, and its height when the tileset has answered; until
// then, and if the tileset fails, it keeps the height it had, at first that of the map's origin.
class TerrainPoint {
 public:
  static constexpr int kAttempts = 3;
  static constexpr Duration kRetryDelay = 2s;

  // Calls back with each new height. The point is measured again whenever the map's terrain changes.
  TerrainPoint(GlobeMapSurface& surface, std::function<void()> onMeasured);

  // Keeps the height, if there is one.
  void MoveTo(const Location& value);
  // Moves, and measures the height there.
  void PlaceAt(const Location& value);
  // For as long as no height has been measured.
  void Assume(double metresAboveOrigin);

  bool HasLocation() const { return location.HasValue(); }
  MapKit::GlobePosition Position(double metresAbove = 0) const;
  // In the space of the map's content.
  Engine::Vec3 Local(double metresAbove = 0) const { return map->GeoRef().ToLocal(Position(metresAbove)); }
  Engine::Vec3 World() const { return map->Content().TransformPoint(Local()); }

 private:
  void Measure();
  Task<> KeepMeasuring();
  Task<std::optional<double>> Query();

  Engine::Ref<GlobeMapSurface> map;
  std::function<void()> onMeasured;
  Location location;
  std::optional<double> height;
  double assumedAboveOrigin = 0;
  int attemptsLeft = 0;
  Subscription terrainChanges;
  TaskScope measuring;
};

}  // namespace Corvendale::Maps
