#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>

// The slippy-map tiling scheme. Free of other headers, so that the demo area's generator can share it.
namespace Corvendale::MapKit {

inline constexpr double kEquatorMetres = 2 * std::numbers::pi * 6378137;

// A place on the square Mercator chart of the world: (0, 0) is its north-west corner, (1, 1) its south-east one.
struct ChartPoint {
  double x = 0;
  double y = 0;

  // Latitudes beyond the chart come to lie on its edge.
  static ChartPoint At(double latitude, double longitude) {
    const double north = std::asinh(std::tan(std::clamp(latitude, -89.0, 89.0) * std::numbers::pi / 180));
    return {longitude / 360 + 0.5, std::clamp(0.5 - north / (2 * std::numbers::pi), 0.0, 1.0)};
  }

  double Latitude() const { return std::atan(std::sinh(Northing())) * 180 / std::numbers::pi; }
  double Longitude() const { return std::remainder(x - 0.5, 1.0) * 360; }
  // Ground metres per Mercator metre.
  double GroundScale() const { return 1 / std::cosh(Northing()); }

 private:
  double Northing() const { return (0.5 - y) * 2 * std::numbers::pi; }
};

// One tile. x runs on past the date line, so that neighbours on the map are neighbours in number.
struct TileId {
  int zoom = 0;
  int x = 0;
  int y = 0;

  static TileId Containing(ChartPoint point, int zoom) {
    const int count = 1 << zoom;
    return {zoom, static_cast<int>(std::floor(point.x * count)),
            std::clamp(static_cast<int>(std::floor(point.y * count)), 0, count - 1)};
  }

  // The edge's length on the chart.
  double Size() const { return 1.0 / (1 << zoom); }
  // (0, 0) is the tile's north-west corner, (1, 1) its south-east one.
  ChartPoint PointAt(double u, double v) const { return {(x + u) * Size(), (y + v) * Size()}; }
  ChartPoint Centre() const { return PointAt(0.5, 0.5); }
  TileId Ancestor(int levels) const { return {zoom - levels, x >> levels, y >> levels}; }

  // Fills in {z}, {x} and {y}.
  std::string Address(std::string_view pattern) const {
    std::string address(pattern);
    for (const auto& [key, value] : {std::pair{"{z}", zoom}, {"{x}", x & ((1 << zoom) - 1)}, {"{y}", y}}) {
      const std::string_view name = key;
      for (auto at = address.find(name); at != std::string::npos; at = address.find(name, at)) {
        address.replace(at, name.size(), std::to_string(value));
      }
    }
    return address;
  }

  auto operator<=>(const TileId&) const = default;
};

// The part of an ancestor that a tile covers, in the ancestor's own 0 to 1 coordinates.
struct TileWindow {
  double left = 0;
  double top = 0;
  double size = 1;

  static TileWindow Of(TileId tile, int levelsUp) {
    const int count = 1 << levelsUp;
    const double size = 1.0 / count;
    return {(tile.x & (count - 1)) * size, (tile.y & (count - 1)) * size, size};
  }
};

}  // namespace Corvendale::MapKit
