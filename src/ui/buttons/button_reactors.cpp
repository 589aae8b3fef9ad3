/*
 * Binds a button widget to a target on the event bus, in both directions. Connect subscribes to
 * the widget's clicks and, if there is a target, to the state events that are applied to the
 * widget. A click is published for the model to answer, and then the local reaction runs.
 */
#include "ui/buttons/button_reactors.h"

#include "core/tools/strings.h"

namespace Corvendale::Ui {

void ButtonClickReactor::Connect() {
  // Connect can run early and again from OnCreated; the second call must not subscribe twice.
  if (button) return;
  button = Owner().Get<Engine::Button>();
  listeners += button->OnClick.Subscribe([this] { OnClick(); });
  if (target == ButtonTarget::None) return;

  Follow<ButtonToggleEvent>([this](const auto& event) { OnButtonToggle(event.IsToggled); });
  Follow<ButtonSelectabilityEvent>([this](const auto& event) { button->SetSelectable(event.IsSelectable); });
  Follow<ButtonVisibilityEvent>([this](const auto& event) { Owner().SetActive(event.IsVisible); });
  Follow<ButtonIconEvent>([this](const auto& event) { button->SetIcon(event.Texture); });
  Follow<ButtonSpriteIconEvent>([this](const auto& event) { button->SetIcon(event.Sprite); });
  // A blank label takes no room, so that an icon alone stays centred.
  Follow<ButtonLabelTextEvent>([this](const auto& event) { button->SetLabel(Trim(event.LabelText)); });
}

void ButtonClickReactor::OnButtonToggle(bool isToggled) {
  if (button->isToggle) button->SetToggled(isToggled);
}

void ButtonClickReactor::OnClick() {
  if (IsDestroyed()) return;
  // Takes back the widget's own flip: a toggle that was on is now off, and this turns it on again
  // until a ButtonToggleEvent says otherwise.
  if (button->isToggle) button->SetToggled(!button->IsToggled());
  if (target != ButtonTarget::None) Services::Send(ButtonClickEvent(target));
  if (onClickLocalReaction) onClickLocalReaction();
}

}  // namespace Corvendale::Ui
