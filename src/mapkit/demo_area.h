#pragma once

#include <string_view>

// The generated town that the maps show when no map service is set. Its generator includes this file too.
namespace Corvendale::MapKit::DemoArea {

// The take-off point, in the middle of an open park.
inline constexpr double kLatitude = 60.2250;
inline constexpr double kLongitude = 25.1300;
inline constexpr double kElevationMetres = 12;    // above the sea
inline constexpr double kGeoidHeightMetres = 18;  // of the sea above the ellipsoid

// Zoom levels outside these have no tiles of their own.
inline constexpr int kMinZoom = 11;
inline constexpr int kMaxZoom = 18;

// Below the assets folder.
inline constexpr std::string_view kStreetTiles = "demo_area/street/{z}/{x}/{y}.png";
inline constexpr std::string_view kSatelliteTiles = "demo_area/satellite/{z}/{x}/{y}.jpg";
inline constexpr std::string_view kElevationTiles = "demo_area/elevation/{z}/{x}/{y}.png";
inline constexpr std::string_view kBuildingTiles = "demo_area/buildings/{z}/{x}/{y}.mvt";
inline constexpr std::string_view kAirspaces = "demo_area/airspaces.geojson";
inline constexpr std::string_view kAnnouncements = "demo_area/announcements.geojson";
inline constexpr std::string_view kTilesetFolder = "TilesetAlderwick";
inline constexpr std::string_view kTilesetCatalog = "TilesetFilesCatalog.txt";

}  // namespace Corvendale::MapKit::DemoArea
