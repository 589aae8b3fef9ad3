/*
 * Encodes square RGB pictures as PNG or JPEG, writes files, and converts between town metres and
 * chart coordinates. The encoders let the image library append its output to a string piece by
 * piece. Both conversions use the same take-off point and scale, so tiles and town stay aligned.
 */
#include "tools/demo_area/output.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <zlib.h>

#include "mapkit/demo_area.h"

namespace {

// Several times quicker than the image writer's own compression. The writer frees the result.
unsigned char* Deflate(unsigned char* bytes, int size, int* packedSize, int /*quality*/) {
  // The bound is the worst case, so compress2 has enough room; it then replaces length with the
  // size really used.
  uLongf length = compressBound(size);
  auto* packed = static_cast<unsigned char*>(std::malloc(length));
  compress2(packed, &length, bytes, size, Z_BEST_SPEED);
  *packedSize = static_cast<int>(length);
  return packed;
}

}  // namespace

// Has to be defined before the include below, which compiles the library's implementation.
#define STBIW_ZLIB_COMPRESS Deflate
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace Corvendale::Town {
namespace {

constexpr int kChannels = 3;
constexpr int kJpegQuality = 86;
constexpr int kPngFilterUp = 2;
// Sets a global of the image library during static initialisation, before any worker reads it.
// Forcing one filter saves trying them all for each row.
[[maybe_unused]] const int kOneFilterOnly = stbi_write_force_png_filter = kPngFilterUp;

const MapKit::ChartPoint kTakeOff = MapKit::ChartPoint::At(MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude);
// One scale, taken at the take-off point, serves the whole area.
const double kChartMetres = MapKit::kEquatorMetres * kTakeOff.GroundScale();

void Append(void* text, void* bytes, int size) {
  static_cast<std::string*>(text)->append(static_cast<const char*>(bytes), size);
}

}  // namespace

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary);
  // Flushed before the check, so that an error in writing buffered bytes is noticed too.
  if (!(stream << bytes).flush()) throw std::runtime_error("Could not write " + file.string());
}

std::string EncodePng(std::span<const std::uint8_t> rgb, int size) {
  std::string file;
  stbi_write_png_to_func(Append, &file, size, size, kChannels, rgb.data(), 0);
  return file;
}

std::string EncodePng(const Canvas& canvas) { return EncodePng(canvas.Bytes(), canvas.Size()); }

std::string EncodeJpeg(const Canvas& canvas) {
  std::string file;
  stbi_write_jpg_to_func(Append, &file, canvas.Size(), canvas.Size(), kChannels, canvas.Bytes().data(), kJpegQuality);
  return file;
}

MapKit::ChartPoint ToChart(Point point) {
  // Chart y grows to the south and town y to the north, hence the minus.
  return {kTakeOff.x + point.x / kChartMetres, kTakeOff.y - point.y / kChartMetres};
}

Square SquareOf(MapKit::TileId tile) {
  const MapKit::ChartPoint corner = tile.PointAt(0, 1);
  // The difference is taken in double before it becomes a float, which would lose metres on whole
  // chart positions.
  return {Point((corner.x - kTakeOff.x) * kChartMetres, (kTakeOff.y - corner.y) * kChartMetres),
          static_cast<float>(tile.Size() * kChartMetres)};
}

}  // namespace Corvendale::Town
