/*
 * Drives a step function from the scene's update phase. A Tween holds a shared Run, which turns
 * the time since its start into a loop number and a phase, eases the phase and passes it on. The
 * run ends when it is killed, its target is gone, its loops are done or the step throws.
 */
#include "engine/animation/tween.h"

#include <cmath>

#include "engine/scene/scene.h"

namespace Corvendale::Engine {

// Shared with the frame's callback for the length of a step, since a step may replace its own tween.
class Tween::Run : public std::enable_shared_from_this<Run> {
 public:
  Run(Component& target, Timing timing, std::function<void(float)> step)
      : target(target),
        timing(std::move(timing)),
        step(std::move(step)),
        startTime(Time::Now() + this->timing.delay),
        frames(Scene::Current().On(Phase::Update, [this] { shared_from_this()->Advance(); })) {}

  void Stop() { frames.Dispose(); }
  bool IsActive() const { return frames && target; }

  float Fraction() const {
    // An endless tween tells how far its present loop is; a finite one counts over all loops, so
    // 1.5 of 3 gives 0.5.
    const double whole = IsEndless() ? std::fmod(loopsRun, 1.0) : loopsRun / LoopCount();
    return Clamp01(static_cast<float>(whole));
  }

 private:
  bool IsEndless() const { return timing.loops == Timing::kForever; }
  int LoopCount() const { return std::max(timing.loops, 1); }

  void Advance() {
    if (!target) return Stop();
    const double elapsed = Time::Now() - startTime;
    if (elapsed < 0) return;
    const double period = timing.seconds + timing.pause;
    // Without any length, a finite tween completes on the first update after its delay.
    loopsRun = period > 0 ? elapsed / period : LoopCount();
    if (!IsEndless() && loopsRun >= LoopCount()) return Complete();
    const double intoLoop = std::fmod(loopsRun, 1.0) * period;
    // The pause holds the end of the loop. With 2 seconds and a pause of 1, 2.5 seconds in is loop
    // 0 at phase 1, and 4 seconds in is loop 1 at 0.5.
    Show(static_cast<long>(loopsRun), intoLoop < timing.seconds ? static_cast<float>(intoLoop / timing.seconds) : 1);
  }

  void Complete() {
    Stop();
    // Shows the exact end, which the last frame may have missed. A yoyo of two loops ends on phase
    // 0, back at its start.
    Show(LoopCount() - 1, 1);
    if (timing.onComplete) timing.onComplete();
  }

  void Show(long loop, float phase) {
    try {
      step(Eased(timing.ease, timing.yoyo && loop % 2 == 1 ? 1 - phase : phase));
    } catch (...) {
      // Otherwise a failing step would throw again on the next update.
      Stop();
      throw;
    }
  }

  Ref<Component> target;
  Timing timing;
  std::function<void(float)> step;
  double startTime;
  double loopsRun = 0;
  // Declared last, so the callback is subscribed after the fields it uses are set.
  Subscription frames;
};

Tween::Tween(Component& target, Timing timing, std::function<void(float)> step)
    : run(std::make_shared<Run>(target, std::move(timing), std::move(step))) {}

Tween& Tween::operator=(Tween&& other) noexcept {
  if (this != &other) {
    // The replaced tween stops where it is, without its onComplete.
    Kill();
    run = std::move(other.run);
  }
  return *this;
}

void Tween::Kill() {
  if (run) run->Stop();
}

bool Tween::IsActive() const { return run && run->IsActive(); }

float Tween::ElapsedFraction() const { return run ? run->Fraction() : 0; }

}  // namespace Corvendale::Engine
