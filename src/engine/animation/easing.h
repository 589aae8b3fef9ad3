#pragma once

namespace Corvendale::Engine {

// The Penner easing curves, and the flash curves, which swing once from start to end.
// clang-format off
enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  InFlash, OutFlash, InOutFlash,
  Flash,
};
// clang-format on

// The curve's value at a phase, which is clamped to [0, 1]. Elastic and back curves overshoot between the ends.
float Eased(Ease ease, float phase);

}  // namespace Corvendale::Engine
