/*
 * Builds the flat maps first, because the airspace, the globe and the visualisers are all built
 * from their places, then gives the globe's big map a set of front visualisers too.
 */
#include "maps/scene/maps_scene.h"

#include "maps/scene/airspace_scene.h"
#include "maps/scene/visualisers_scene.h"
#include "maps/world_markers/shared_markers.h"

namespace Corvendale::Maps {

AllMaps BuildMaps(const Ui::Stage& stage) {
  const MapPlaces places = BuildFlatMaps(stage);
  BuildAirspace(places.managers, places.front.Tiles(), places.worldSize.Tiles());
  places.managers.AddChild("Shared markers").Add<SharedMarkersManager>();
  const GlobePlaces globe = BuildGlobeMaps(stage, places);
  BuildVisualisers(stage, places);
  AddFrontVisualisers(globe.big);
  return {places, globe};
}

}  // namespace Corvendale::Maps
