#pragma once

#include <string>

#include <gmock/gmock.h>

#include "engine/render/bitmap.h"
#include "engine/render/texture.h"

// The picture that the video peers send: pure red above pure green, and a blue stripe on the right.

namespace Corvendale::Testing {

// The start of a pipeline description that gives it as I420, endlessly in real time or else for so many frames.
std::string TestCardSource(int frameCount = 0);

// Whether the card is somewhere in the picture, upright, unmirrored and in its true colours.
testing::AssertionResult ShowsTestCard(const Engine::Bitmap& picture);
// What a display makes of a video texture.
Engine::Bitmap PictureOf(const Engine::Texture& texture, bool upsideDown);

}  // namespace Corvendale::Testing
