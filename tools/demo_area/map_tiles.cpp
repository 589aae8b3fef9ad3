/*
 * Queues one job for each map tile around the take-off point: street map, satellite imagery,
 * elevation and building outlines. AddMapTiles only lists the tiles; a job later works out its
 * square in metres, encodes the content and writes the file, on whichever thread runs it. The jobs
 * share the town and the lettering by reference, so both must outlive them and stay unchanged
 * meanwhile.
 */
#include <cmath>
#include <map>
#include <optional>

#include <protozero/pbf_writer.hpp>

#include "mapkit/demo_area.h"
#include "tools/demo_area/writers.h"
#include "tools/town/painting.h"

namespace Corvendale::Town {
namespace {

namespace DemoArea = MapKit::DemoArea;
using MapKit::TileId;

// A zoom level has the tiles up to `reach` tiles from the take-off point's.
struct Level {
  // A reach of 2 gives 5 x 5 = 25 tiles. For building tiles, pixels is the extent of the vector
  // grid rather than an image size.
  int zoom, reach, pixels;
};

constexpr std::array kPictureLevels{Level{11, 2, 256}, Level{12, 2, 256}, Level{13, 2, 512}, Level{14, 2, 512},
                                    Level{15, 2, 512}, Level{16, 3, 512}, Level{17, 2, 512}, Level{18, 1, 512}};
static_assert(kPictureLevels.front().zoom == DemoArea::kMinZoom && kPictureLevels.back().zoom == DemoArea::kMaxZoom);
constexpr std::array kElevationLevels{Level{11, 2, 64}, Level{12, 2, 64}, Level{13, 2, 128}, Level{14, 1, 128}};
constexpr std::array kBuildingLevels{Level{13, 1, 4096}, Level{14, 2, 4096}, Level{15, 3, 4096}, Level{16, 5, 4096}};

std::string ElevationTile(Square area, int pixels) {
  constexpr float kLowestMetres = -10000;
  constexpr float kStepsPerMetre = 10;
  std::vector<std::uint8_t> rgb;
  for (int row = 0; row < pixels; ++row) {
    for (int column = 0; column < pixels; ++column) {
      // Samples the middle of each pixel. Rows run from the north while y grows to the north, so
      // row 0 of 64 lies 63.5 pixels above the southern edge.
      const Point point = area.southWest + Point(column + 0.5F, pixels - row - 0.5F) * (area.size / pixels);
      // Height becomes a 24-bit count of 0.1 m steps above -10000 m, highest byte first. 50 m
      // gives 100500, stored as 1, 136, 148.
      const long steps = std::lround((GroundHeight(point) - kLowestMetres) * kStepsPerMetre);
      for (const int shift : {16, 8, 0}) rgb.push_back(static_cast<std::uint8_t>(steps >> shift));
    }
  }
  return EncodePng(rgb, pixels);
}

// Field numbers and commands of the vector tile format.
enum TileField { kLayers = 3 };
enum LayerField { kName = 1, kFeatures = 2, kKeys = 3, kValues = 4, kExtent = 5, kVersion = 15 };
enum FeatureField { kTags = 2, kType = 3, kGeometry = 4 };
enum ValueField { kFloat = 2 };
// The low three bits are the command and the rest is its repeat count: 1 | 1 << 3 = 9, 2 | 3 << 3
// = 26 and 7 | 1 << 3 = 15.
enum Command : std::uint32_t { kMoveToOne = 1 | 1 << 3, kLineToThree = 2 | 3 << 3, kClose = 7 | 1 << 3 };
constexpr int kPolygon = 3;

std::vector<std::uint32_t> Geometry(const Building& building, Square area, int extent) {
  std::vector<std::uint32_t> commands;
  // Carries over from the outline to the courtyard, because each corner is stored as a step from
  // the previous one and closing a ring does not move the pen.
  glm::ivec2 pen{0, 0};
  const auto add = [&](const Quad& ring) {
    for (int i = 0; i < 4; ++i) {
      // One move precedes corner 0, and a single line command before corner 1 covers corners 1 to
      // 3.
      if (i < 2) commands.push_back(i == 0 ? kMoveToOne : kLineToThree);
      const Point fraction = (ring[i] - area.southWest) / area.size;
      // Grid rows count from the north: a corner a quarter of the way up a 4096 tile gets 3072. A
      // building across the edge may give values below 0 or above the extent.
      const glm::ivec2 corner(std::lround(fraction.x * extent), std::lround((1 - fraction.y) * extent));
      // Zigzag keeps small negative steps short: -1 becomes 1, and 1 becomes 2.
      for (const int step : {corner.x - pen.x, corner.y - pen.y}) commands.push_back(protozero::encode_zigzag32(step));
      pen = corner;
    }
    commands.push_back(kClose);
  };
  const Quad& outline = building.outline;
  add({outline[3], outline[2], outline[1], outline[0]});  // outer rings run clockwise
  // Added in its own order while the outline was reversed. With both quads wound alike in the
  // model, the rings turn opposite ways, and that makes this one a hole.
  if (building.courtyard) add(*building.courtyard);
  return commands;
}

std::string BuildingTile(const Model& town, Square area, int extent) {
  std::string bytes;
  protozero::pbf_writer tile(bytes);
  {
    // A nested writer fills in its length when it is destroyed, so the block must end before bytes
    // is complete. For the same reason each value and feature is closed before the next begins.
    protozero::pbf_writer layer(tile, kLayers);
    layer.add_uint32(kVersion, 2);
    layer.add_string(kName, "building");
    layer.add_uint32(kExtent, extent);
    layer.add_string(kKeys, "height");
    std::map<float, std::uint32_t> heights;  // to their place in the table of values
    for (const Building& building : town.buildings) {
      // A single point decides, so a building that straddles an edge is written whole and not cut.
      if (!area.Contains(PointOn(building.outline, 0.5F, 0.5F))) continue;
      // The current size is the next free index, and a known height keeps its old one. Heights 6,
      // 9, 6 get 0, 1, 0, and only two values are written.
      const auto [height, isNew] = heights.emplace(building.height, heights.size());
      if (isNew) protozero::pbf_writer(layer, kValues).add_float(kFloat, building.height);
      // Key 0 is "height", the only key of the layer.
      const std::array<std::uint32_t, 2> tags{0, height->second};
      const auto geometry = Geometry(building, area, extent);
      protozero::pbf_writer feature(layer, kFeatures);
      feature.add_packed_uint32(kTags, tags.begin(), tags.end());
      feature.add_enum(kType, kPolygon);
      feature.add_packed_uint32(kGeometry, geometry.begin(), geometry.end());
    }
  }
  return bytes;
}

}  // namespace

void AddMapTiles(Jobs& jobs, const Model& town, const Lettering& lettering, const std::filesystem::path& assets) {
  const auto add = [&](std::string_view pattern, std::span<const Level> levels, auto encode) {
    for (const Level level : levels) {
      const TileId centre = TileId::Containing(ToChart({0, 0}), level.zoom);
      for (int y = centre.y - level.reach; y <= centre.y + level.reach; ++y) {
        for (int x = centre.x - level.reach; x <= centre.x + level.reach; ++x) {
          const TileId tile{level.zoom, x, y};
          // Copies everything it names, since the loop variables and encode are gone when the job
          // runs. The copied encode still refers to the caller's town and lettering.
          jobs.emplace_back([=] { WriteFile(assets / tile.Address(pattern), encode(SquareOf(tile), level)); });
        }
      }
    }
  };
  add(DemoArea::kStreetTiles, kPictureLevels, [&](Square area, Level level) {
    Canvas canvas = PaintStreetMap(town, area, level.pixels);
    lettering.Paint(canvas, level.zoom);
    return EncodePng(canvas);
  });
  add(DemoArea::kSatelliteTiles, kPictureLevels,
      [&](Square area, Level level) { return EncodeJpeg(PaintImagery(town, area, level.pixels)); });
  add(DemoArea::kElevationTiles, kElevationLevels,
      [](Square area, Level level) { return ElevationTile(area, level.pixels); });
  add(DemoArea::kBuildingTiles, kBuildingLevels,
      [&](Square area, Level level) { return BuildingTile(town, area, level.pixels); });
}

}  // namespace Corvendale::Town
