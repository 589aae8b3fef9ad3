#include "engine/animation/fade.h"

namespace Corvendale::Engine {

namespace {

// `field` belongs to `target`, so it lasts as long as the tween runs.
template <class T>
Tween TweenField(Component& target, T& field, T to, Timing timing) {
  return TweenTo(
      target, [&field] { return field; }, [&field](const T& value) { field = value; }, to, std::move(timing));
}

}  // namespace

Tween Fade(Renderer& renderer, float alpha, Timing timing) {
  return TweenField(renderer, renderer.color.a, alpha, std::move(timing));
}

Tween Fade(AlphaGroup& group, float alpha, Timing timing) {
  return TweenField(group, group.alpha, alpha, std::move(timing));
}

Tween Tint(Renderer& renderer, Color color, Timing timing) {
  return TweenField(renderer, renderer.color, color, std::move(timing));
}

}  // namespace Corvendale::Engine
