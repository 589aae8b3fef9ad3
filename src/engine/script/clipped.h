#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

namespace Corvendale::Engine {

// Every shown text, icon and panel that the edge of the main camera's view, `viewPixels` large, cuts: partly in view
// and partly out of it. With `under`, only those on or below an object of that name. One line each, naming it and
// the edges that cut it.
std::vector<std::string> FindClipped(const Vec2& viewPixels, std::string_view under = {});

// Every shown text, icon and panel (with `under`, on or below an object of that name) that reaches into the main
// camera's view, `viewPixels` large: one line each, naming it as FindOverlaps does and giving its rectangle on the
// view as "at LEFT BOTTOM RIGHT TOP", in whole pixels from the bottom left.
std::vector<std::string> FindPlaces(const Vec2& viewPixels, std::string_view under = {});

}  // namespace Corvendale::Engine
