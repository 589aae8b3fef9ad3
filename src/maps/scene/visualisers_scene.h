#pragma once

#include "maps/scene/flat_maps_scene.h"

namespace Corvendale::Maps {

// The per-entity marker system on the front and the world-size map. The user's settings choose between it and what
// stands under `places.classicMarkers`; the other one removes itself.
void BuildVisualisers(const Ui::Stage& stage, const MapPlaces& places);

// Shows the same on a further map as on the front map.
void AddFrontVisualisers(MapSurface& map);

// Runs `extension` on each drone visualiser that this map gets from now on, after its own template.
void ExtendDroneVisualisers(MapSurface& map, Engine::Template extension);

}  // namespace Corvendale::Maps
