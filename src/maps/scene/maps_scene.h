#pragma once

#include "maps/scene/flat_maps_scene.h"

namespace Corvendale::Maps {

// Every map, with all that stands on it.
MapPlaces BuildMaps(const Ui::Stage& stage);

}  // namespace Corvendale::Maps
