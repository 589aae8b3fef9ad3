/*
 * Holds the state of one logical button and sends it over the event bus under the button's target.
 * Construction only subscribes to that target's clicks, Init sends the starting state, and later
 * setter calls send updates. Clicks arrive over the same bus and are raised to the model's own
 * listeners, leaving the stored toggle state to them.
 */
#include "ui/buttons/button_controller.h"

#include "services/services.h"

namespace Corvendale::Ui {

ButtonController::ButtonController(ButtonTarget target, bool isSelectable, bool isToggled, bool isVisible,
                                   Labels labelTexts)
    : target(target),
      isSelectable(isSelectable),
      isToggled(isToggled),
      isVisible(isVisible),
      labelTexts(std::move(labelTexts)),
      clicks(
          Services::EventBus<ButtonClickEvent>().OnEvent(ButtonClickEvent::When(target), [this] { RaiseClicked(); })) {}

ButtonController& ButtonController::Init() {
  Services::Send(ButtonSelectabilityEvent(target, isSelectable));
  Services::Send(ButtonVisibilityEvent(target, isVisible));
  Services::Send(ButtonToggleEvent(target, isToggled));
  if (!textWasSet && !labelTexts.empty()) Services::Send(ButtonLabelTextEvent(target, labelTexts.front()));
  return *this;
}

ButtonController& ButtonController::SetSelectability(bool value) {
  // The new value is stored and compared with the old one in one step. A button built as
  // selectable sends nothing for SetSelectability(true), so its widgets learn of that state from
  // Init.
  if (std::exchange(isSelectable, value) != value) Services::Send(ButtonSelectabilityEvent(target, value));
  return *this;
}

ButtonController& ButtonController::SetVisibility(bool value) {
  if (std::exchange(isVisible, value) != value) Services::Send(ButtonVisibilityEvent(target, value));
  return *this;
}

ButtonController& ButtonController::SetToggle(bool value) {
  isToggled = value;
  Services::Send(ButtonToggleEvent(target, value));
  return *this;
}

ButtonController& ButtonController::SetText(int textIndex) {
  // A negative index fails here too: the cast turns -1 into a huge number, which at() rejects.
  return SetText(labelTexts.at(static_cast<std::size_t>(textIndex)));
}

ButtonController& ButtonController::SetText(std::string_view text) {
  textWasSet = true;
  // The text is not kept, so a later Init does not send it again.
  Services::Send(ButtonLabelTextEvent(target, std::string(text)));
  return *this;
}

ButtonController& ButtonController::SetSpriteIcon(Engine::Icon icon) {
  Services::Send(ButtonSpriteIconEvent(target, icon));
  return *this;
}

ButtonController& ButtonController::SendIcon(std::shared_ptr<Engine::Texture> image) {
  Services::Send(ButtonIconEvent(target, std::move(image)));
  return *this;
}

}  // namespace Corvendale::Ui
