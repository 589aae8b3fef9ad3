#pragma once

#include <string>
#include <vector>

namespace Corvendale::Engine {

// What the current scene shows to read, wherever the head looks: each text as one line, without tags, in hierarchy
// order.
std::vector<std::string> ShownTexts();

}  // namespace Corvendale::Engine
