/*
 * Converts between degrees and earth-centred metres by GeographicLib's WGS84 ellipsoid, and finds
 * the directions of east, up and north at a place.
 */
#include "mapkit/globe/ellipsoid.h"

#include <cmath>

#include <GeographicLib/Geocentric.hpp>

namespace Corvendale::MapKit {

using GeographicLib::Geocentric;

GlobePosition GlobePosition::FromEcef(const Ecef& point) {
  GlobePosition place;
  // GeographicLib takes the latitude first, unlike the order of the fields.
  Geocentric::WGS84().Reverse(point.x, point.y, point.z, place.latitude, place.longitude, place.height);
  return place;
}

Ecef GlobePosition::ToEcef() const {
  Ecef point;
  Geocentric::WGS84().Forward(latitude, longitude, height, point.x, point.y, point.z);
  return point;
}

bool GlobePosition::IsValid() const {
  // A latitude that is NaN fails the comparison.
  return std::isfinite(longitude) && std::abs(latitude) <= 90 && std::isfinite(height);
}

LocalFrame::LocalFrame(const GlobePosition& place) : origin(place.ToEcef()) {
  const double longitude = glm::radians(place.longitude);
  const double latitude = glm::radians(place.latitude);
  // At longitude and latitude 0, east is (0, 1, 0), up is (1, 0, 0) and north is (0, 0, 1).
  const Ecef east{-std::sin(longitude), std::cos(longitude), 0};
  const Ecef up{std::cos(latitude) * east.y, -std::cos(latitude) * east.x, std::sin(latitude)};
  axes = {east, up, glm::cross(up, east)};
}

}  // namespace Corvendale::MapKit
