#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/animation/easing.h"
#include "engine/math/scalar.h"
#include "engine/scene/component.h"

namespace Corvendale::Engine {

// How a tween runs, in seconds of frame time.
struct Timing {
  static constexpr int kForever = -1;

  float seconds = 0;
  float delay = 0;  // before the first loop
  Ease ease = Ease::OutQuad;
  int loops = 1;
  float pause = 0;    // at the end of each loop
  bool yoyo = false;  // every second loop runs backwards
  std::function<void()> onComplete;
};

// A running animation. Keep it as a member: it stops where it is when it is killed, replaced or destroyed, and when
// its target is destroyed. It goes on while the target is inactive.
//
//   fade = Fade(*label, 0, {.seconds = 1, .delay = 10});
class [[nodiscard]] Tween {
 public:
  Tween() = default;
  // Calls `step` with the eased phase in each frame after the delay.
  Tween(Component& target, Timing timing, std::function<void(float)> step);
  Tween(Tween&&) noexcept = default;
  Tween& operator=(Tween&& other) noexcept;
  ~Tween() { Kill(); }

  void Kill();
  // From its making, through the delay, until it completes or is stopped.
  bool IsActive() const;
  // 0..1 over all loops, the delay aside; of an endless tween, within the present loop.
  float ElapsedFraction() const;

 private:
  class Run;
  std::shared_ptr<Run> run;
};

// Moves a number, vector or colour to `to` from whatever `get` gives when the delay is over.
template <class T, class Get, class Set>
Tween TweenTo(Component& target, Get get, Set set, T to, Timing timing) {
  return Tween(target, std::move(timing), [=, from = std::optional<T>()](float phase) mutable {
    if (!from) from = get();
    set(LerpUnclamped(*from, to, phase));
  });
}

}  // namespace Corvendale::Engine
