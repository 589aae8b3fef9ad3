/*
 * Compares rendered pixels by their red, green and blue levels, leaving alpha out: one pixel
 * against a wanted colour, or two pictures with each other.
 */
#include "tests/engine/support/pixels.h"

#include <algorithm>
#include <cstdlib>

namespace Corvendale::Testing {

testing::Matcher<Engine::Pixel> IsColor(std::uint32_t rgb, int tolerance) {
  const auto near = [&](unsigned shift) {
    const int wanted = static_cast<int>(rgb >> shift & 0xFF);
    return testing::AllOf(testing::Ge(wanted - tolerance), testing::Le(wanted + tolerance));
  };
  // The shifts pick the bytes of 0xRRGGBB: for 0xFF8000 and a tolerance of 6, near(8) wants green
  // from 122 to 134.
  return testing::FieldsAre(near(16), near(8), near(0), testing::_);
}

int CountPixels(const Engine::Bitmap& picture, const testing::Matcher<Engine::Pixel>& matcher) {
  return static_cast<int>(
      std::ranges::count_if(picture.pixels, [&](Engine::Pixel pixel) { return matcher.Matches(pixel); }));
}

int CountDiffering(const Engine::Bitmap& one, const Engine::Bitmap& other) {
  int count = 0;
  for (std::size_t i = 0; i < one.pixels.size(); ++i) {
    const Engine::Pixel& a = one.pixels[i];
    const Engine::Pixel& b = other.pixels[i];
    // The channel that differs most decides, so a pixel counts once, from a difference of 9 on.
    count += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 8;
  }
  return count;
}

}  // namespace Corvendale::Testing
