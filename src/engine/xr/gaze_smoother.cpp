#include "engine/xr/gaze_smoother.h"

#include <cmath>
#include <utility>

namespace Corvendale::Engine::Xr {

namespace {
constexpr float kSaccadeDeg = 2.5F;
constexpr float kShareOfNewSample = 0.2F;
}  // namespace

Ray GazeSmoother::Smooth(const Ray& sample) {
  const Vec3 previous = direction.value_or(sample.direction);
  const bool isAway = Angle(previous, sample.direction) > kSaccadeDeg;
  // One stray sample is a blink; the second in a row is a new target.
  const bool isSaccade = isAway && lastWasAway;
  lastWasAway = isAway && !isSaccade;

  Vec3 next = previous;
  if (!isAway) next = Normalized(Lerp(previous, sample.direction, kShareOfNewSample));
  if (isSaccade) next = sample.direction;
  direction = next;
  if (isSaccade) {
    const Vec3 jump = sample.direction - previous;
    OnSaccade.Send();
    (std::abs(jump.y) > std::hypot(jump.x, jump.z) ? OnSaccadeY : OnSaccadeX).Send();
  }
  return {sample.origin, next};
}

}  // namespace Corvendale::Engine::Xr
