#include "maps/scene/maps_scene.h"

namespace Corvendale::Maps {

MapPlaces BuildMaps(const Ui::Stage& stage) {
  const MapPlaces places = BuildFlatMaps(stage);
  return places;
}

}  // namespace Corvendale::Maps
