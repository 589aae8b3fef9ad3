#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "core/geo/location.h"

// The airspace service's GeoJSON feature collections. Heights and radii are in metres.
namespace Corvendale::Maps {

// Rings are kept as they come: the last position repeats the first.
struct Polygon {
  std::vector<Location> ExteriorRing;
  std::vector<std::vector<Location>> InteriorRings;
};

struct AirspaceProperties {
  std::string Name;
  std::string Upper;
  std::string Lower;
  std::optional<std::string> AirspaceClass;
  std::string CallSign;
  std::string Lang;
  std::string Freq;
  std::string Activity;
  std::string Rmk;
  std::string Code;
  std::string LongCode;
  std::string Type;
  std::optional<double> UpperMeters;
  std::optional<double> LowerMeters;
  std::optional<int> Sort;
  std::optional<bool> AlwaysActive;
  std::optional<bool> Active;
  std::optional<bool> BecomingActive;
  double Latitude = 0;
  double Longitude = 0;
  ORVANE_RECORD(AirspaceProperties, Name, Upper, Lower, AirspaceClass, CallSign, Lang, Freq, Activity, Rmk, Code,
                LongCode, Type, UpperMeters, LowerMeters, Sort, AlwaysActive, Active, BecomingActive);
};

struct AnnouncementProperties {
  std::string Id;
  std::string Description;
  std::string Type;
  double Latitude = 0;
  double Longitude = 0;
  std::optional<double> MaxAltitude;
  std::optional<double> Radius;
  std::optional<double> UpperMeters;
  std::optional<double> LowerMeters;
  ORVANE_RECORD(AnnouncementProperties, Description, Type, Latitude, Longitude, MaxAltitude, Radius, UpperMeters,
                LowerMeters);
};

struct Airspace {
  Polygon Geometry;
  AirspaceProperties Properties;
};

// Somebody's notice of a flight around a point.
struct Announcement {
  Location Geometry;
  AnnouncementProperties Properties;
};

struct AnnouncementArea {
  Polygon Geometry;
  AnnouncementProperties Properties;
};

struct Contour {
  std::vector<Polygon> Geometry;
};

// T is one of the four features above. One that lacks its geometry or properties, or whose outline is no area on the
// map, is logged and skipped; anything else that is wrong throws.
template <class T>
std::vector<T> ParseFeatures(std::string_view collection);

// Downloads from an http, https or file URL, and parses on the worker pool.
template <class T>
Task<std::vector<T>> LoadFeatures(std::string url);

}  // namespace Corvendale::Maps
