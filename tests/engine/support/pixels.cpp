#include "tests/engine/support/pixels.h"

#include <algorithm>

namespace Corvendale::Testing {

testing::Matcher<Engine::Pixel> IsColor(std::uint32_t rgb, int tolerance) {
  const auto near = [&](unsigned shift) {
    const int wanted = static_cast<int>(rgb >> shift & 0xFF);
    return testing::AllOf(testing::Ge(wanted - tolerance), testing::Le(wanted + tolerance));
  };
  return testing::FieldsAre(near(16), near(8), near(0), testing::_);
}

int CountPixels(const Engine::Bitmap& picture, const testing::Matcher<Engine::Pixel>& matcher) {
  return static_cast<int>(
      std::ranges::count_if(picture.pixels, [&](Engine::Pixel pixel) { return matcher.Matches(pixel); }));
}

}  // namespace Corvendale::Testing
