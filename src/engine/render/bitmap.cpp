#include "engine/render/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace Corvendale::Engine {
namespace {

constexpr int kMaxSidePixels = 8192;
constexpr int kChannels = 4;
constexpr std::string_view kPngSignature = "\x89PNG";
constexpr std::string_view kJpegSignature = "\xFF\xD8";

// Halves round up, as std::lround does for these. Adding a half in double is exact, and it costs no call into the
// maths library, which matters at some ten thousand vertices a frame.
std::uint8_t ToByte(float channel) {
  if (!(channel > 0)) return 0;
  // Only positive values get here, where truncating the exact sum rounds as lround does.
  const double scaled = static_cast<double>(std::min(channel, 1.0F) * 255) + 0.5;
  return static_cast<std::uint8_t>(scaled);
}

}  // namespace

Pixel Pixel::From(Color color) { return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)}; }

void Bitmap::FlipVertically() {
  std::vector<Pixel> flipped(pixels.size());
  for (int y = 0; y < height && width > 0; ++y) {
    std::copy_n(&At(0, height - 1 - y), width, flipped.data() + static_cast<std::size_t>(y) * width);
  }
  pixels = std::move(flipped);
}

std::optional<Bitmap> DecodeImage(std::string_view bytes) {
  if (!bytes.starts_with(kPngSignature) && !bytes.starts_with(kJpegSignature)) return std::nullopt;
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const auto size = static_cast<int>(bytes.size());

  Bitmap bitmap;
  int channelsInFile = 0;
  if (!stbi_info_from_memory(data, size, &bitmap.width, &bitmap.height, &channelsInFile)) return std::nullopt;
  if (std::max(bitmap.width, bitmap.height) > kMaxSidePixels) return std::nullopt;
  const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> decoded(
      stbi_load_from_memory(data, size, &bitmap.width, &bitmap.height, &channelsInFile, kChannels), stbi_image_free);
  if (!decoded) return std::nullopt;
  const auto* first = reinterpret_cast<const Pixel*>(decoded.get());
  bitmap.pixels.assign(first, first + static_cast<std::size_t>(bitmap.width) * bitmap.height);
  return bitmap;
}

std::string EncodePng(const Bitmap& bitmap) {
  std::string bytes;
  const auto append = [](void* to, void* data, int size) {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data), size);
  };
  stbi_write_png_to_func(append, &bytes, bitmap.width, bitmap.height, kChannels, bitmap.pixels.data(), 0);
  return bytes;
}

}  // namespace Corvendale::Engine
