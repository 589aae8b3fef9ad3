#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// The EGM96 geoid at 15-minute spacing: how far mean sea level lies above the WGS84 ellipsoid.
namespace Corvendale::Traffic {

class GeoidGrid {
 public:
  static constexpr int kColumns = 1441;  // from 0° east to 360°, both ends present
  static constexpr std::string_view kAsset = "geoid/egm96_15.bin";

  GeoidGrid() = default;
  // Rows of kColumns little-endian 32-bit floats in metres, from +90° south to -90°.
  explicit GeoidGrid(std::string_view bytes);

  int Rows() const { return rows; }
  // The nearest grid point's index, halves to even; nothing off the grid or without a grid.
  std::optional<std::size_t> ResolveIndex(double latitude, double longitude) const;
  // Metres of mean sea level above the ellipsoid at the nearest grid point.
  std::optional<double> HeightAt(double latitude, double longitude) const;
  float At(std::size_t index) const { return heights.at(index); }

 private:
  std::vector<float> heights;
  int rows = 0;
};

// Metres above mean sea level from metres above the ellipsoid; nothing where the grid does not reach.
std::optional<double> ConvertWgs84ToAmsl(const GeoidGrid& grid, double latitude, double longitude, double wgs84);

// An altitude above mean sea level as a height above the ground under a reference, of which both are known.
constexpr double ConvertAltitudeAmslToAltitudeAgl(double referenceAmsl, double referenceAgl, double amsl) {
  return amsl - (referenceAmsl - referenceAgl);
}

}  // namespace Corvendale::Traffic
