#pragma once

#include "core/geo/location.h"
#include "engine/math/vector.h"

namespace Corvendale::MapKit {

class TileMap;

inline glm::dvec2 ToVector2d(const Location& location) { return {location.Latitude, location.Longitude}; }
inline glm::dvec2 ToVector2d(const MutableLocation& location) { return {location.Latitude, location.Longitude}; }
inline glm::dvec2 ToVector2d(const LocationMercator& point) { return {point.Easting, point.Northing}; }
inline Location ToLocation(const glm::dvec2& latitudeLongitude) { return {latitudeLongitude.x, latitudeLongitude.y}; }

namespace MapMarkerUtils {

// In the map's own space. The offset is in world units, and counts only if it is positive.
Engine::Vec3 LocationToMapLocalPosOnSurface(const TileMap& map, const Location& location, bool queryTerrain,
                                            float surfaceWorldOffset);
float AltitudeMetersToMapLocalOffsetY(const TileMap& map, float altitudeMeters);

}  // namespace MapMarkerUtils
}  // namespace Corvendale::MapKit
