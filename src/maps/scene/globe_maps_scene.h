#pragma once

#include "maps/globe/globe_surface.h"
#include "maps/scene/flat_maps_scene.h"

namespace Corvendale::Maps {

// The places of the 3D maps, for whatever else stands on them. Listeners belong under the flat maps' `managers`.
struct GlobePlaces {
  // Its frame, with all that is on it, is active only while the big-map mode shows the second or third source.
  GlobeMapSurface& big;
  Engine::ClipVolume& clip;  // the big map's rectangle
  // Always active, a unit to the metre.
  GlobeMapSurface& worldSize;
  // Its tileset, hidden until a view mode asks for it; it loads all the same.
  MapKit::Tileset& worldTerrain;
};

// The big and the world-size 3D map with their markers.
GlobePlaces BuildGlobeMaps(const Ui::Stage& stage, const MapPlaces& flat);

}  // namespace Corvendale::Maps
