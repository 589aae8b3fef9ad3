#pragma once

#include <memory>
#include <stdexcept>

#include "engine/display/display.h"

namespace Corvendale::Engine {

// There is no OpenXR runtime, or it offers no headset that this program can draw to.
class NoHeadset : public std::runtime_error {
 public:
  explicit NoHeadset(const std::string& reason) : std::runtime_error("No headset is available: " + reason) {}
};

// The OpenXR runtime's headset, with its hands, controllers and eye tracking as the scene's input.
std::unique_ptr<Display> OpenHeadset();

}  // namespace Corvendale::Engine
