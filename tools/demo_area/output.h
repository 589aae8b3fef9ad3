#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapkit/flat/tile_id.h"
#include "tools/town/canvas.h"

// What the writers of the demo area's files share.
namespace Corvendale::Town {

// Pieces of work that may run in any order and at the same time.
using Jobs = std::vector<std::function<void()>>;

// Creates the folders on the way; throws on failure.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);

std::string EncodePng(std::span<const std::uint8_t> rgb, int size);
std::string EncodePng(const Canvas& canvas);
std::string EncodeJpeg(const Canvas& canvas);

MapKit::ChartPoint ToChart(Point point);
Square SquareOf(MapKit::TileId tile);

}  // namespace Corvendale::Town
