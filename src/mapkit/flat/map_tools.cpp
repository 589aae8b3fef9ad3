/*
 * Places locations and heights in the map object's own space, converting offsets given in world
 * units or metres.
 */
#include "mapkit/flat/map_tools.h"

#include <stdexcept>

#include <fmt/format.h>

#include "mapkit/flat/tile_map.h"

namespace Corvendale::MapKit {

Engine::Vec3 MapMarkerUtils::LocationToMapLocalPosOnSurface(const TileMap& map, const Location& location,
                                                            bool queryTerrain, float surfaceWorldOffset) {
  const Engine::Object& object = map.Owner();
  return map.GeoToLocal(location, queryTerrain) +
         object.InverseTransformVector(object.Up() * std::max(0.0F, surfaceWorldOffset));
}

float MapMarkerUtils::AltitudeMetersToMapLocalOffsetY(const TileMap& map, float altitudeMeters) {
  switch (map.scaling) {
    case ScalingType::Custom:
      // WorldRelativeScale counts the parent's units, so dividing by the object's scale gives
      // local ones. A map made at zoom 16 and shown at 17 doubles both, which leaves the offset
      // unchanged.
      return map.WorldRelativeScale() * altitudeMeters / map.Owner().LocalScale().y;
    case ScalingType::WorldScale:
      return altitudeMeters;
  }
  throw std::logic_error(fmt::format("Scaling type {} not implemented", static_cast<int>(map.scaling)));
}

}  // namespace Corvendale::MapKit
