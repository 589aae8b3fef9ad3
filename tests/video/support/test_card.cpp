#include "tests/video/support/test_card.h"

#include <fmt/format.h>

#include "engine/math/vector.h"

namespace Corvendale::Testing {

namespace {

constexpr int kTolerance = 16;
constexpr int kLeastPixels = 200;

struct Patch {
  int count = 0;
  Engine::Vec2 centre;
};

Patch PatchOf(const Engine::Bitmap& picture, int r, int g, int b) {
  Patch patch;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Engine::Pixel& pixel = picture.At(x, y);
      if (std::abs(pixel.r - r) > kTolerance || std::abs(pixel.g - g) > kTolerance ||
          std::abs(pixel.b - b) > kTolerance)
        continue;
      patch.centre += (Engine::Vec2(x, y) - patch.centre) / static_cast<float>(++patch.count);
    }
  }
  return patch;
}

}  // namespace

std::string TestCardSource(int frameCount) {
  return fmt::format(
      "videotestsrc name=card pattern=red {} ! video/x-raw,format=BGRx,width=256,height=90,framerate=30/1 ! videobox "
      "bottom=-90 fill=green ! videobox right=-64 fill=blue ! videoconvert ! "
      "video/x-raw,format=I420,width=320,height=180",
      frameCount > 0 ? fmt::format("num-buffers={}", frameCount) : "is-live=true");
}

testing::AssertionResult ShowsTestCard(const Engine::Bitmap& picture) {
  const Patch red = PatchOf(picture, 255, 0, 0);
  const Patch green = PatchOf(picture, 0, 255, 0);
  const Patch blue = PatchOf(picture, 0, 0, 255);
  if (std::min({red.count, green.count, blue.count}) < kLeastPixels) {
    return testing::AssertionFailure() << fmt::format("{} red, {} green and {} blue pixels", red.count, green.count,
                                                      blue.count);
  }
  if (red.centre.y >= green.centre.y) return testing::AssertionFailure() << "The card is upside down";
  if (blue.centre.x <= red.centre.x || blue.count >= red.count)
    return testing::AssertionFailure() << "The card is mirrored, or red and blue are swapped";
  return testing::AssertionSuccess();
}

Engine::Bitmap PictureOf(const Engine::Texture& texture, bool upsideDown) {
  Engine::Bitmap picture{texture.Width(), texture.Height(), {texture.Pixels().begin(), texture.Pixels().end()}};
  if (texture.Settings().format == Engine::TextureFormat::Bgra) {
    for (Engine::Pixel& pixel : picture.pixels) std::swap(pixel.r, pixel.b);
  }
  if (!upsideDown) picture.FlipVertically();
  return picture;
}

}  // namespace Corvendale::Testing
