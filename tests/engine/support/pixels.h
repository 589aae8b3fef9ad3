#pragma once

#include <cstdint>

#include <gmock/gmock.h>

#include "engine/render/bitmap.h"

namespace Corvendale::Testing {

// `EXPECT_THAT(picture.At(x, y), IsColor(0xFF0000))`; the tolerance is per channel, of 255.
testing::Matcher<Engine::Pixel> IsColor(std::uint32_t rgb, int tolerance = 6);
int CountPixels(const Engine::Bitmap& picture, const testing::Matcher<Engine::Pixel>& matcher);
// Pixels of two pictures of one size that differ by more than the level or two by which anti-aliasing may.
int CountDiffering(const Engine::Bitmap& one, const Engine::Bitmap& other);

}  // namespace Corvendale::Testing
