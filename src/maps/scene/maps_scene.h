#pragma once

#include "maps/scene/globe_maps_scene.h"

namespace Corvendale::Maps {

// The flat maps' places, and the 3D maps'.
struct AllMaps : MapPlaces {
  GlobePlaces globe;
};

// Every map, with all that stands on it.
AllMaps BuildMaps(const Ui::Stage& stage);

}  // namespace Corvendale::Maps
