#include "engine/render/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include <stb/stb_image_write.h>

namespace Corvendale::Engine {
namespace {

// The decoder writes a picture straight into its bitmap's pixels: while a bitmap waits, the first block the decoder
// asks for of a whole picture's size is that bitmap's storage. And it gets no block larger than the picture can need,
// so that a file whose data unpacks to more than its size says is refused before it takes the memory. Each worker
// thread decodes one picture at a time.
struct Destination {
  std::vector<Pixel>* pixels = nullptr;  // waiting for its block
  std::size_t bytes = 0;
  void* given = nullptr;  // the pixels' storage, once handed to the decoder; never freed by it
  std::size_t mostBytes = SIZE_MAX;
};
thread_local Destination destination;

void* Allocate(std::size_t bytes) {
  if (bytes > destination.mostBytes) return nullptr;
  if (destination.pixels == nullptr || bytes != destination.bytes) return std::malloc(bytes);
  destination.pixels->resize(bytes / sizeof(Pixel));
  destination.given = destination.pixels->data();
  destination.pixels = nullptr;
  return destination.given;
}

void Free(void* block) {
  if (block != destination.given) std::free(block);
}

void* Reallocate(void* block, std::size_t bytes) {
  if (bytes > destination.mostBytes) return nullptr;
  if (block == nullptr || block != destination.given) return std::realloc(block, bytes);
  void* moved = std::malloc(bytes);
  if (moved != nullptr) std::memcpy(moved, block, std::min(bytes, destination.bytes));
  return moved;
}

}  // namespace
}  // namespace Corvendale::Engine

// The decoder of our own, private to this file, so that its blocks come from the functions above.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_SIMD  // its intrinsics want constants that an unoptimised build does not fold; workers decode
#define STBI_MALLOC(bytes) Corvendale::Engine::Allocate(bytes)
#define STBI_REALLOC(block, bytes) Corvendale::Engine::Reallocate(block, bytes)
#define STBI_FREE(block) Corvendale::Engine::Free(block)
#include <stb/stb_image.h>

namespace Corvendale::Engine {
namespace {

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

std::optional<Bitmap> DecodeImage(std::string_view bytes, int largestSide) {
  if (!bytes.starts_with(kPngSignature) && !bytes.starts_with(kJpegSignature)) return std::nullopt;
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const auto size = static_cast<int>(bytes.size());

  Bitmap bitmap;
  int channelsInFile = 0;
  if (!stbi_info_from_memory(data, size, &bitmap.width, &bitmap.height, &channelsInFile)) return std::nullopt;
  if (bitmap.width <= 0 || bitmap.height <= 0 || std::max(bitmap.width, bitmap.height) > largestSide) {
    return std::nullopt;
  }
  const std::size_t count = static_cast<std::size_t>(bitmap.width) * bitmap.height;
  // The unpacked rows of the deepest kind of PNG, 16 bits to each of four channels, and room for the decoder's tables.
  const std::size_t mostBytes = count * 8 + bitmap.height + (1 << 20);
  destination = {.pixels = &bitmap.pixels, .bytes = count * sizeof(Pixel), .mostBytes = mostBytes};
  stbi_uc* const decoded = stbi_load_from_memory(data, size, &bitmap.width, &bitmap.height, &channelsInFile, kChannels);
  const void* given = std::exchange(destination, {}).given;
  if (decoded == nullptr || static_cast<std::size_t>(bitmap.width) * bitmap.height != count) {
    Free(decoded);
    return std::nullopt;
  }
  if (decoded != given) {
    // A kind of file whose decoder keeps a block of the same size for itself.
    const auto* first = reinterpret_cast<const Pixel*>(decoded);
    bitmap.pixels.assign(first, first + count);
    Free(decoded);
  }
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
