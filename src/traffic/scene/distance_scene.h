#pragma once

#include "maps/scene/flat_maps_scene.h"

namespace Corvendale::Traffic {

// The distance lines of each drone on the front and the world-size map, the older markers' line from the origin to
// the drone, and the range arcs around the origin.
void BuildDistanceLines(const Ui::Stage& stage, const Maps::MapPlaces& places);

}  // namespace Corvendale::Traffic
