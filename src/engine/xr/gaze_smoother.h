#pragma once

#include <optional>

#include "core/async/signal.h"
#include "engine/math/geometry.h"

namespace Corvendale::Engine::Xr {

// Steadies the tremor of a resting eye, and follows a saccade without lag.
class GazeSmoother {
 public:
  // Once a frame.
  Ray Smooth(const Ray& sample);

  Signal<> OnSaccade;
  Signal<> OnSaccadeX;  // mostly sideways
  Signal<> OnSaccadeY;  // mostly up or down

 private:
  std::optional<Vec3> direction;
  bool lastWasAway = false;
};

}  // namespace Corvendale::Engine::Xr
