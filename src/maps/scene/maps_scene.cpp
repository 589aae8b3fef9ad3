#include "maps/scene/maps_scene.h"

#include "maps/scene/airspace_scene.h"
#include "maps/world_markers/shared_markers.h"

namespace Corvendale::Maps {

MapPlaces BuildMaps(const Ui::Stage& stage) {
  const MapPlaces places = BuildFlatMaps(stage);
  BuildAirspace(places.managers, places.front.Tiles(), places.worldSize.Tiles());
  places.managers.AddChild("Shared markers").Add<SharedMarkersManager>();
  return places;
}

}  // namespace Corvendale::Maps
