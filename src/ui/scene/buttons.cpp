/*
 * Connects a widget's button to a published target, a local action or both, through a
 * ButtonClickReactor on the button's owner.
 */
#include "ui/scene/buttons.h"

#include "ui/buttons/button_reactors.h"

namespace Corvendale::Ui {

Engine::Button& BindButton(Engine::Button& button, ButtonTarget target) {
  button.Owner().Add<ButtonClickReactor>(target).Connect();
  return button;
}

Engine::Button& BindToggle(Engine::Button& button, ButtonTarget target) {
  button.isToggle = true;
  return BindButton(button, target);
}

Engine::Button& OnPress(Engine::Button& button, std::function<void()> action) {
  // Shares the reactor of a bound button; a second call replaces the earlier action.
  auto& reactor = button.Owner().GetOrAdd<ButtonClickReactor>();
  reactor.onClickLocalReaction = std::move(action);
  reactor.Connect();
  return button;
}

}  // namespace Corvendale::Ui
