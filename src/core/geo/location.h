#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>

#include "core/records/record.h"

// A default position is empty; one made from coordinates has a value. Equality looks at the coordinates alone, within
// 1e-9. Nothing here checks ranges, and non-finite numbers pass through.

namespace Corvendale {

inline constexpr double kEarthRadiusMetres = 6378137;
// Half the width of the Mercator world.
inline constexpr double kOriginShiftMetres = std::numbers::pi * kEarthRadiusMetres;
inline constexpr double kMetresPerEquatorDegree = kOriginShiftMetres / 180;

struct Location;

// A point of the spherical Mercator plane, in metres at the equator.
struct LocationMercator {
  LocationMercator() = default;
  constexpr LocationMercator(double easting, double northing, double scale)
      : Easting(easting), Northing(northing), Scale(scale), hasValue(true) {}

  double Easting = 0;
  double Northing = 0;
  double Scale = 0;  // the cosine of the latitude: ground metres per Mercator metre

  bool HasValue() const { return hasValue; }
  bool operator==(const LocationMercator& other) const;
  // Of the exact coordinates, without the scale; but +0 and -0 hash alike, and so do all NaNs.
  std::int32_t Hash() const;
  ORVANE_RECORD(LocationMercator, Easting, Northing, Scale);

 private:
  bool hasValue = false;
};

// Ground metres east and north of an origin.
struct LocationCartesian {
  LocationCartesian() = default;
  constexpr LocationCartesian(double easting, double northing, const LocationMercator& origin)
      : Easting(easting), Northing(northing), Origin(origin), hasValue(true) {}

  double Easting = 0;
  double Northing = 0;
  LocationMercator Origin;

  bool HasValue() const { return hasValue; }
  double Magnitude() const;
  // Halves go away from zero. Throws std::out_of_range unless `digits` is 0 to 15.
  LocationCartesian RoundToDigits(int digits) const;
  Location ToLocation() const;

  bool operator==(const LocationCartesian& other) const;
  std::int32_t Hash() const;
  ORVANE_RECORD(LocationCartesian, Easting, Northing, Origin);
  ORVANE_LABELS("East", Easting, "North", Northing, "Origin", Origin);

 private:
  bool hasValue = false;
};

// Degrees, north and east positive.
struct Location {
  Location() = default;
  constexpr Location(double latitude, double longitude) : Latitude(latitude), Longitude(longitude), hasValue(true) {}

  double Latitude = 0;
  double Longitude = 0;

  bool HasValue() const { return hasValue; }
  // The straight distance between the coordinate pairs: degrees, not metres.
  double ValueDistance(const Location& other) const;
  LocationMercator ToMercator() const;
  LocationCartesian ToLocationCartesian(const LocationMercator& origin) const;

  bool operator==(const Location& other) const;
  std::int32_t Hash() const;
  ORVANE_RECORD(Location, Latitude, Longitude);

 private:
  bool hasValue = false;
};

// A location as a setting, which keeps its coordinates while it is switched off.
struct MutableLocation {
  double Latitude = 0;
  double Longitude = 0;
  bool HasValue = false;

  static MutableLocation FromLocation(const Location& location) {
    return {location.Latitude, location.Longitude, location.HasValue()};
  }
  Location ToLocation() const { return HasValue ? Location(Latitude, Longitude) : Location(); }

  ORVANE_RECORD(MutableLocation, Latitude, Longitude, HasValue);
  ORVANE_LABELS("Latitude", Latitude, "Longitude", Longitude);
};

ORVANE_ENUM(AltitudeMode, AboveMeanSeaLevel, AboveGroundLevel);

// A point in the air, such as a waypoint.
struct LocationAlt {
  Corvendale::Location Location;
  double Altitude = 0;  // metres
  Corvendale::AltitudeMode AltitudeMode = Corvendale::AltitudeMode::AboveMeanSeaLevel;

  ORVANE_RECORD(LocationAlt, Location, Altitude, AltitudeMode);
};

// A waypoint as a setting. It is made from a LocationAlt, and not turned back into one.
struct MutableLocationAlt {
  MutableLocationAlt() = default;
  // Implicit, so that a waypoint can be assigned to a setting.
  MutableLocationAlt(const LocationAlt& from)
      : Location(MutableLocation::FromLocation(from.Location)),
        Altitude(from.Altitude),
        AltitudeMode(from.AltitudeMode) {}

  MutableLocation Location;
  double Altitude = 0;  // metres
  Corvendale::AltitudeMode AltitudeMode = Corvendale::AltitudeMode::AboveMeanSeaLevel;
};

// Any pair of floats that is made from x and y: (latitude, longitude), and (easting, northing).
template <class Vector2>
Vector2 ToVector2(const Location& location) {
  return {static_cast<float>(location.Latitude), static_cast<float>(location.Longitude)};
}
template <class Vector2>
Vector2 ToVector2(const LocationCartesian& position) {
  return {static_cast<float>(position.Easting), static_cast<float>(position.Northing)};
}

}  // namespace Corvendale

// Equal records may hash apart, since equality allows for 1e-9.
template <class T>
requires std::same_as<T, Corvendale::Location> || std::same_as<T, Corvendale::LocationMercator> ||
    std::same_as<T, Corvendale::LocationCartesian>
struct std::hash<T> {
  std::size_t operator()(const T& location) const { return static_cast<std::uint32_t>(location.Hash()); }
};
