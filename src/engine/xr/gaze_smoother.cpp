#include "engine/xr/gaze_smoother.h"

#include <cmath>
#include <utility>

namespace Corvendale::Engine::Xr {

namespace {
constexpr float kSaccadeDeg = 2.5F;
constexpr float kShareOfNewSample = 0.2F;
}  // namespace

Ray GazeSmoother::Smooth(const Ray& sample) {
  if (!direction) direction = sample.direction;
  const bool isAway = Angle(*direction, sample.direction) > kSaccadeDeg;
  // One stray sample is a blink; the second in a row is a new target.
  const bool isSaccade = isAway && lastWasAway;
  lastWasAway = isAway && !isSaccade;

  if (!isAway) direction = Normalized(Lerp(*direction, sample.direction, kShareOfNewSample));
  if (isSaccade) {
    const Vec3 jump = sample.direction - *std::exchange(direction, sample.direction);
    OnSaccade.Send();
    (std::abs(jump.y) > std::hypot(jump.x, jump.z) ? OnSaccadeY : OnSaccadeX).Send();
  }
  return {sample.origin, *direction};
}

}  // namespace Corvendale::Engine::Xr
