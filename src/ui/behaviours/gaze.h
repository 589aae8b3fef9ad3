#pragma once

#include <array>
#include <functional>

#include "engine/animation/tween.h"
#include "engine/widgets/controls.h"

// Fades that answer to where the user looks and points.

namespace Corvendale::Ui {

namespace GazeInfoUtils {

// Replaces an indicator's fade by one that shows or hides its extra information. `makeFade` starts a fade from the
// present opacity with the timing it is given. One that interrupts another starts at once, and is shorter.
void SetGazeInfoTweener(Engine::Tween& currentTweener, const std::function<Engine::Tween(Engine::Timing)>& makeFade,
                        bool show);

}  // namespace GazeInfoUtils

// Gives a renderer on its object an opacity for each state of a control.
class InteractableAlphaTheme : public Engine::Component {
 public:
  Engine::Ref<Engine::Control> control;
  std::array<float, 4> alphas{1, 1, 1, 1};  // by ControlState

  // 1 on an object without such a renderer.
  float GetAlpha() const;
  void SetAlpha(float alpha);

 private:
  void OnCreated() override;
  virtual Engine::Renderer* Themed() const = 0;

  Subscription looks;
};

// The theme for an icon or a picture.
class InteractableSpriteAlphaTheme : public InteractableAlphaTheme {
  Engine::Renderer* Themed() const override { return Owner().Get<Engine::Image>(); }
};

// The theme for a text.
class InteractableTextAlphaTheme : public InteractableAlphaTheme {
  Engine::Renderer* Themed() const override { return Owner().Get<Engine::Text>(); }
};

}  // namespace Corvendale::Ui
