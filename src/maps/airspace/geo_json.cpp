/*
 * Turns GeoJSON text into typed features. ParseFeatures checks the collection and hands each
 * feature to the Read overload for its type, which takes the geometry and properties apart with
 * the shared helpers. A BrokenFeature costs one feature, while other exceptions end the whole
 * parse. LoadFeatures puts a download in front and moves the parsing off the calling thread.
 */
#include "maps/airspace/geo_json.h"

#include <algorithm>
#include <cmath>

#include "core/async/completion.h"
#include "core/logging/logger.h"
#include "core/net/http_client.h"
#include "core/records/json.h"

namespace Corvendale::Maps {

namespace {

const Logger kLog("AirspaceReader");

constexpr std::size_t kShortestRing = 4;  // a triangle and its closing position
// Mercator grows without bound towards the poles, so the limit stays short of 90.
constexpr double kLargestLatitude = 89.9;

// Costs only the feature that it is found in.
class BrokenFeature : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Missing, null and a feature that is no object all count as lacking the member. The result points
// into the feature, which must outlive it.
const Json& Required(const Json& feature, std::string_view name) {
  const Json* member = feature.is_object() ? Detail::FindMember(feature, name) : nullptr;
  if (member == nullptr || member->is_null()) throw BrokenFeature(fmt::format("it has no {}", name));
  return *member;
}

// A member that is missing or null leaves the value as it was, so callers set their default
// beforehand.
template <class T>
void ReadMember(const Json& object, std::string_view name, T& value) {
  const Json* member = Detail::FindMember(object, name);
  if (member != nullptr && !member->is_null()) FromJson(*member, value, name);
}

// The geometry's coordinates; an empty array if it has none.
const Json& Coordinates(const Json& feature, std::string_view expectedType) {
  // Static, because a reference to it is returned.
  static const Json kNone = Json::array();
  const Json& geometry = Required(feature, "geometry");
  Detail::RequireJson(geometry.is_object(), "geometry");
  std::string type;
  ReadMember(geometry, "type", type);
  // This is no BrokenFeature: a wrong or missing type means that the address serves another kind
  // of data, and the whole collection is refused.
  if (type != expectedType) {
    throw JsonError(fmt::format("Expected GeoJSON geometry of '{}'! Got: '{}'", expectedType, type));
  }
  const Json* coordinates = Detail::FindMember(geometry, "coordinates");
  if (coordinates == nullptr || coordinates->is_null()) return kNone;
  Detail::RequireJson(coordinates->is_array(), "coordinates");
  return *coordinates;
}

Location OnTheMap(const Location& location) {
  // Written as what is allowed, so that NaN, which fails every comparison, is refused as well.
  // Longitudes may count from -180 to 180 or from 0 to 360.
  if (std::abs(location.Latitude) <= kLargestLatitude && std::abs(location.Longitude) <= 360) return location;
  throw BrokenFeature("a position is off the map");
}

// GeoJSON puts the longitude first: [24.9, 60.2] becomes latitude 60.2, longitude 24.9. Further
// numbers, such as a height, are ignored.
Location LocationFromLonLat(const Json& position) {
  Detail::RequireJson(position.is_array() && position.size() >= 2, "a position");
  return OnTheMap(
      {Detail::NumberFromJson(position[1], "a latitude"), Detail::NumberFromJson(position[0], "a longitude")});
}

Polygon PolygonFromCoordinates(const Json& rings) {
  Polygon polygon;
  for (const Json& positions : rings) {
    // The first ring, recognised by its address, is the outline and the others are holes.
    auto& ring = &positions == &rings.front() ? polygon.ExteriorRing : polygon.InteriorRings.emplace_back();
    for (const Json& position : positions) ring.push_back(LocationFromLonLat(position));
  }
  // Also catches coordinates without any ring, whose outline is empty. The length of holes is not
  // checked.
  if (polygon.ExteriorRing.size() < kShortestRing) throw BrokenFeature("its outline has too few positions");
  return polygon;
}

void Read(const Json& feature, AnnouncementProperties& properties) {
  const Json& members = Required(feature, "properties");
  FromJson(members, properties, "properties");
  // The identifier's name in the JSON differs from the member's, so the record's own reading does
  // not cover it.
  ReadMember(members, "_id", properties.Id);
}

void Read(const Json& feature, Airspace& airspace) {
  airspace.Geometry = PolygonFromCoordinates(Coordinates(feature, "Polygon"));
  const Json& members = Required(feature, "properties");
  FromJson(members, airspace.Properties, "properties");
  // The record leaves these two out because the JSON has shorter names for them. They stay 0 if
  // absent.
  ReadMember(members, "lat", airspace.Properties.Latitude);
  ReadMember(members, "lng", airspace.Properties.Longitude);
}

void Read(const Json& feature, Announcement& announcement) {
  announcement.Geometry = LocationFromLonLat(Coordinates(feature, "Point"));
  // Properties that name no place must not put the zone at 0°, 0°.
  announcement.Properties.Latitude = announcement.Geometry.Latitude;
  announcement.Properties.Longitude = announcement.Geometry.Longitude;
  // Overwrites the point's position where the properties give their own, so it must come after the
  // two lines above.
  Read(feature, announcement.Properties);
  // Called only for its exception: the properties can name a place off the map even if the point
  // was valid.
  OnTheMap({announcement.Properties.Latitude, announcement.Properties.Longitude});
}

void Read(const Json& feature, AnnouncementArea& area) {
  area.Geometry = PolygonFromCoordinates(Coordinates(feature, "Polygon"));
  Read(feature, area.Properties);
}

// Needs no properties. One broken polygon costs the whole contour.
void Read(const Json& feature, Contour& contour) {
  for (const Json& rings : Coordinates(feature, "MultiPolygon"))
    contour.Geometry.push_back(PolygonFromCoordinates(rings));
}

}  // namespace

template <class T>
std::vector<T> ParseFeatures(std::string_view collection) {
  const Json document = ParseJson(collection);
  Detail::RequireJson(document.is_object(), "the collection");
  std::string type = "Unknown type";
  ReadMember(document, "type", type);
  if (type != "FeatureCollection") {
    throw JsonError(fmt::format("Invalid GeoJSON! Was expecting type FeatureCollection, but got: '{}'", type));
  }

  std::vector<T> features;
  const Json* list = Detail::FindMember(document, "features");
  // A collection without the member is simply empty, but a member that is no array is an error.
  if (list == nullptr) return features;
  Detail::RequireJson(list->is_array(), "features");
  for (std::size_t index = 0; index < list->size(); ++index) {
    try {
      // A new object for each feature, so nothing of one that broke off halfway gets into the
      // result.
      T feature;
      Read((*list)[index], feature);
      features.push_back(std::move(feature));
    } catch (const BrokenFeature& reason) {
      // The index counts the features in the document, including skipped ones, and so can differ
      // from the place in the result.
      kLog.Warning("Skipping feature {}: {}", index, reason.what());
    }
  }
  return features;
}

template <class T>
Task<std::vector<T>> LoadFeatures(std::string url) {
  const HttpClient http;
  HttpRequest request{.url = std::move(url), .timeout = 120s, .allowFile = true};
  std::string collection = co_await http.Fetch(std::move(request));
  // The text moves into the lambda, because the parser only views it while it runs on another
  // thread.
  auto parse = [collection = std::move(collection)] { return ParseFeatures<T>(collection); };
  co_return co_await RunInBackground(std::move(parse));
}

// The templates are defined here and not in the header, so each feature type needs its two
// instantiations. A new type also needs a Read overload.
template std::vector<Airspace> ParseFeatures(std::string_view);
template std::vector<Announcement> ParseFeatures(std::string_view);
template std::vector<AnnouncementArea> ParseFeatures(std::string_view);
template std::vector<Contour> ParseFeatures(std::string_view);
template Task<std::vector<Airspace>> LoadFeatures(std::string);
template Task<std::vector<Announcement>> LoadFeatures(std::string);
template Task<std::vector<AnnouncementArea>> LoadFeatures(std::string);
template Task<std::vector<Contour>> LoadFeatures(std::string);

}  // namespace Corvendale::Maps
