#pragma once

#include "maps/globe/globe_surface.h"
#include "maps/location_follower.h"

namespace Corvendale::Maps {

// The base of both 3D maps' drivers: keeps the terrain at the centre level with the map's own origin.
class GlobeDriver : public LocationFollower {
 protected:
  GlobeDriver(GlobeMapSurface& surface, float thresholdDeg);

  Engine::Ref<GlobeMapSurface> globe;
  TerrainPoint centre;
};

// Centres and zooms the big 3D map. It is levelled as it opens, and not while the user moves it.
class GlobeMapDriver : public GlobeDriver {
 public:
  explicit GlobeMapDriver(GlobeMapSurface& surface) : GlobeDriver(surface, kThresholdDeg) {}

 private:
  static constexpr float kThresholdDeg = 1e-4F;

  void OnCreated() override;
  void OnMapMoved() override { hasMoved = true; }

  bool hasMoved = false;
};

// Centres and levels the world-size 3D map. Wherever its centre goes, the ground at the world origin stays at the
// origin of its frame, so that the map keeps lying over the real surroundings.
class GlobeWorldMapDriver : public GlobeDriver {
 public:
  explicit GlobeWorldMapDriver(GlobeMapSurface& surface);

 private:
  static constexpr float kThresholdDeg = 1e-5F;

  void OnCreated() override;
  void OnMapMoved() override { centre.PlaceAt(globe->Centre()); }
  void Register();

  TerrainPoint worldOrigin;
};

// Brings the big 3D map out while the big-map mode shows one of its sources, with that source's tileset. Where it
// stands is the GlobeMapPositioner's to say.
class GlobeMapModeManager : public Engine::Component {
 public:
  Engine::Ref<GlobeMapSurface> map;
  // Each on an object of its own, unless they are the same.
  Engine::Ref<MapKit::Tileset> source2;
  Engine::Ref<MapKit::Tileset> source3;

 private:
  void Start() override;
  void Refresh();

  bool isBigMapMode = false;
  Listeners listeners;
};

}  // namespace Corvendale::Maps
