/*
 * Times the fades of gaze indicators, and sets a renderer's opacity from its control's state.
 */
#include "ui/behaviours/gaze.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

struct Fade {
  float seconds;
  float delay;
};

constexpr Fade kShowing{0.15F, 0.15F};
constexpr Fade kHiding{0.7F, 0.4F};

}  // namespace

void GazeInfoUtils::SetGazeInfoTweener(Tween& currentTweener, const std::function<Tween(Timing)>& makeFade, bool show) {
  Fade fade = show ? kShowing : kHiding;
  // Interrupting at an elapsed fraction of 0.5 makes a showing last 0.15 * 0.5 = 0.075 seconds,
  // without delay.
  if (currentTweener.IsActive()) fade = {fade.seconds * currentTweener.ElapsedFraction(), 0};
  currentTweener = makeFade({.seconds = fade.seconds, .delay = fade.delay, .ease = Ease::InOutQuad});
}

float InteractableAlphaTheme::GetAlpha() const {
  const Renderer* renderer = Themed();
  return renderer != nullptr ? renderer->color.a : 1;
}

void InteractableAlphaTheme::SetAlpha(float alpha) {
  if (Renderer* renderer = Themed()) renderer->color.a = alpha;
}

void InteractableAlphaTheme::OnCreated() {
  // A state beyond the four entries makes at() throw.
  const auto apply = [this] { SetAlpha(alphas.at(static_cast<std::size_t>(control->State()))); };
  looks = control->OnLookChanged.Subscribe(apply);
  // Sets the opening state's opacity without waiting for a change.
  apply();
}

}  // namespace Corvendale::Ui
