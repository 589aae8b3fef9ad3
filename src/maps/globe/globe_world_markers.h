#pragma once

#include "maps/globe/globe_surface.h"
#include "maps/world_markers/marker_managers.h"

// World markers on the two 3D maps.

namespace Corvendale::Maps {

// Keeps a world marker on the big 3D map's terrain while it is placed.
class GlobeAddedMarker : public MapLocationAddedMarker {
 public:
  explicit GlobeAddedMarker(GlobeMapSurface& surface) : ground(surface, [this] { UpdateLocation(); }) {}

  TerrainPoint ground;

 private:
  Engine::Vec3 GroundPosition() override;
};

// A world marker of the big 3D map. Wherever it is dropped it stays, and none is lost over the rim.
class GlobeWorldMarkerPointerSwitcher : public WorldMarkerPointerSwitcher {
 public:
  void OnGrabEnded() override;
};

// The world markers of the big 3D map. The template adds the two components above and a MarkerInfoManager. Start it
// before the world-size handler, which gives a new marker its first height.
class GlobeBigmapMarkerHandler : public WorldMarkerCollection {
 public:
  Engine::Ref<MapSurface> worldMap;

 private:
  void Start() override;
  void PlaceMarker(const Location& location, const Guid& id) override;
  void SetMarkerHeight(const Engine::Vec3& worldMapPosition, const Guid& id) const;
};

// Keeps its object, a child of a world marker, on the ground for ten seconds while tiles arrive, and reports where
// that is. It does so at its start, and again when a view that shows the world-size terrain comes on.
class WorldMarkerHeightAdjuster : public Engine::Component {
 public:
  float rayHalfSpan = 2000;
  Engine::LayerMask terrainMask;  // after a change of view
  Engine::LayerMask terrainMaskInitial;

  // False, and the object stays, if there is no ground.
  bool StandOn(Engine::LayerMask mask);
  void Report(MarkerSetType type);
  void Restart() { adjusting.Start(AdjustHeight(terrainMaskInitial)); }

 private:
  void Start() override;
  void OnDestroyed() override;
  Task<> AdjustHeight(Engine::LayerMask mask);

  Guid id;
  Engine::Routine adjusting{*this};
  Listeners listeners;
};

// The world markers of the world-size 3D map. The template adds a MarkerInfoManager, and a WorldMarkerHeightAdjuster
// on the child that holds what is seen.
class GlobeWorldSizeMarkerHandler : public WorldMarkersManager {
 public:
  GlobeWorldSizeMarkerHandler() { obeysBackend = true; }

  Engine::LayerMask layerMask{Engine::Layers::GeneratedTerrain, Engine::Layers::GlobeMap};

 private:
  void PlaceMarker(const Location& location, const Guid& id) override;
};

}  // namespace Corvendale::Maps
