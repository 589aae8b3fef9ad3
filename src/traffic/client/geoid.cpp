/*
 * Reads a table of little-endian floats as rows of heights from north to south and uses the entry
 * nearest to a place, without interpolating, to turn a WGS84 height into one above mean sea level.
 */
#include "traffic/client/geoid.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace Corvendale::Traffic {

namespace {

constexpr double kColumnsPerDegree = 4;

// Shifting the bytes into place works on any byte order; the cast to unsigned keeps bytes from
// 0x80 up from spreading their sign.
float LittleEndianFloat(const char* bytes) {
  std::uint32_t word = 0;
  for (unsigned i = 0; i < sizeof word; ++i) {
    word |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return std::bit_cast<float>(word);
}

}  // namespace

GeoidGrid::GeoidGrid(std::string_view bytes) : heights(bytes.size() / sizeof(float)) {
  for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = LittleEndianFloat(bytes.data() + i * sizeof(float));
  // Rounded up, so the last row may be incomplete.
  rows = static_cast<int>((heights.size() + kColumns - 1) / kColumns);
}

std::optional<std::size_t> GeoidGrid::ResolveIndex(double latitude, double longitude) const {
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || rows < 2) return std::nullopt;
  // nearbyint rounds halves to even in the default rounding mode.
  const double row = std::nearbyint((90 - latitude) * ((rows - 1) / 180.0));
  // West counts on from 180: -0.25 becomes 359.75 and so column 1439.
  const double column = std::nearbyint((longitude < 0 ? longitude + 360 : longitude) * kColumnsPerDegree);
  if (row < 0 || row >= rows || column < 0 || column >= kColumns) return std::nullopt;
  const auto index = static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * kColumns;
  // Catches the columns that an incomplete last row lacks.
  if (index >= heights.size()) return std::nullopt;
  return index;
}

std::optional<double> GeoidGrid::HeightAt(double latitude, double longitude) const {
  const auto index = ResolveIndex(latitude, longitude);
  if (!index) return std::nullopt;
  return heights[*index];
}

std::optional<double> ConvertWgs84ToAmsl(const GeoidGrid& grid, double latitude, double longitude, double wgs84) {
  const auto height = grid.HeightAt(latitude, longitude);
  if (!height) return std::nullopt;
  // 100 m with a grid height of 48 gives 52.
  return wgs84 - *height;
}

}  // namespace Corvendale::Traffic
