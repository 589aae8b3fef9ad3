/*
 * Controls buttons, toggles and input fields through direct references to their widgets, without
 * the event bus. The button controller passes setters to the widget and raises its clicks; the
 * toggle controller adds a state that only SetToggle changes. The input field controller uses a
 * button controller for its clicks, and a click starts editing on the shared keyboard. From then
 * until the keyboard closes, its subscriptions in keyboardLink carry the text into the field.
 */
#include "ui/buttons/local_controllers.h"

#include "ui/buttons/button_reactors.h"
#include "ui/buttons/keyboard_handler.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

const Logger kFieldLog("LocalToolkitInputFieldController");

constexpr Vec3 kKeyboardOffset{0, -0.105F, -0.03F};

}  // namespace

LocalToolkitButtonController::LocalToolkitButtonController(Button& button, std::vector<std::string> indexedText,
                                                           Logger logger)
    : button(button),
      logger(std::move(logger)),
      indexedText(std::move(indexedText)),
      clicks(button.OnClick.Subscribe([this] { OnInteractableClicked(); })) {
  // A reactor without a target sends and follows nothing on the bus, so it does not compete for
  // the button's state and gets no warning.
  const auto* reactor = button.Owner().Get<ButtonClickReactor>();
  if (reactor == nullptr || reactor->Target() == ButtonTarget::None) return;
  // this-> is needed, since the plain name is the constructor's parameter, which has been moved
  // from.
  this->logger.Warning(
      "Both a LocalToolkitButtonController and a ButtonClickReactor control '{}' (target {}). Control the button from "
      "one place only.",
      button.Owner().Name(), EnumName(reactor->Target()));
}

IButtonControllable& LocalToolkitButtonController::SetSelectability(bool isSelectable) {
  if (button) button->SetSelectable(isSelectable);
  return *this;
}

IButtonControllable& LocalToolkitButtonController::SetVisibility(bool isVisible) {
  if (button) button->Owner().SetActive(isVisible);
  return *this;
}

IButtonControllable& LocalToolkitButtonController::SetText(int textIndex) {
  if (textIndex >= 0 && textIndex < std::ssize(indexedText)) return SetText(indexedText[textIndex]);
  logger.Error("Don't have a text at the specified index: {}", textIndex);
  return *this;
}

IButtonControllable& LocalToolkitButtonController::SetText(std::string_view text) {
  if (button) button->SetLabel(text);
  return *this;
}

IButtonControllable& LocalToolkitButtonController::SetSpriteIcon(Icon icon) {
  if (button) button->SetIcon(icon);
  return *this;
}

LocalToolkitToggleButtonController::LocalToolkitToggleButtonController(Button& toggle, bool isToggled,
                                                                       std::vector<std::string> indexedText,
                                                                       Logger logger)
    : LocalToolkitButtonController(toggle, std::move(indexedText), std::move(logger)) {
  SetToggle(isToggled);
  if (!toggle.isToggle) this->logger.Error("Button '{}' is not in toggle mode", toggle.Owner().Name());
  // Any reactor is removed here, even one without a target, because it reverses the toggle on a
  // click. With the state on, a click shows off, SetToggle(true) restores on, and a reactor
  // running after that would turn it off again.
  if (auto* reactor = toggle.Owner().Get<ButtonClickReactor>()) {
    this->logger.Error("The ButtonClickReactor on '{}' would flip the toggle state twice. Removing it.",
                       toggle.Owner().Name());
    reactor->Destroy();
  }
}

IToggleButtonControllable& LocalToolkitToggleButtonController::SetToggle(bool value) {
  isToggled = value;
  if (button) button->SetToggled(value);
  return *this;
}

void LocalToolkitToggleButtonController::OnInteractableClicked() {
  // Puts the stored state back over the widget's own flip, so that listeners find the toggle
  // unchanged and can decide with SetToggle. This must come before the click is raised, as a
  // listener may destroy this controller.
  SetToggle(isToggled);
  LocalToolkitButtonController::OnInteractableClicked();
}

LocalToolkitInputFieldController::LocalToolkitInputFieldController(InputField& field)
    : inputField(field),
      triggerButtonController(field, {}, kFieldLog),
      clicks(triggerButtonController.OnClicked.Subscribe([this] { Select(); })) {}

void LocalToolkitInputFieldController::SetValue(std::string value) {
  if (inputField) inputField->SetValue(std::move(value));
}

IInputFieldControllable& LocalToolkitInputFieldController::SetSelectability(bool isSelectable) {
  triggerButtonController.SetSelectability(isSelectable);
  return *this;
}

IInputFieldControllable& LocalToolkitInputFieldController::SetVisibility(bool isVisible) {
  triggerButtonController.SetVisibility(isVisible);
  return *this;
}

void LocalToolkitInputFieldController::Select() {
  KeyboardHandler* keyboard = KeyboardHandler::Instance();
  if (keyboard == nullptr) return kFieldLog.Error("Can't edit a field in a scene without a keyboard");
  if (!inputField) return;

  // Opening must come before subscribing. It first closes the keyboard for its last user, and that
  // may be this very field: its old links then end through EndEditing. Links made earlier would
  // take that closing for the end of the new edit.
  keyboard->OpenKeyboard(inputField->Value(), inputField->Content(), inputField->keyboardLayout,
                         inputField->Placeholder(), true, true);
  keyboardLink += keyboard->OnKeyboardTextUpdated.Subscribe([this](const std::string& text) { TakeText(text); });
  keyboardLink += keyboard->OnKeyboardClosed.Subscribe(
      [this](const std::string& text, KeyboardCloseAction action) { EndEditing(text, action); });
  keyboard->FollowTransform(inputField->Owner(), kKeyboardOffset);
  // The caret starts behind the existing text: at 3 for "abc", at 0 for an empty field.
  inputField->SetCaret(inputField->Value().size());
}

// Handles what the user types. The field is updated before the signal goes out, so a listener that
// asks for Value already gets the new text. SetValue called from elsewhere does not raise
// OnValueChanged.
void LocalToolkitInputFieldController::TakeText(const std::string& text) {
  SetValue(text);
  if (inputField) inputField->SetCaret(text.size());
  OnValueChanged.Send(text);
}

void LocalToolkitInputFieldController::EndEditing(const std::string& text, KeyboardCloseAction action) {
  // Lets go before telling anyone. A listener may select the next field, or this one again, and
  // unlinking afterwards could cut the links of that new edit.
  Unlink();
  if (action == KeyboardCloseAction::Submit) {
    OnSubmit.Send(text);
  } else if (action != KeyboardCloseAction::None) {
    // Any action left here other than NavigateForward sends false, that is, to the previous field.
    OnNavigate.Send(action == KeyboardCloseAction::NavigateForward);
  }
}

void LocalToolkitInputFieldController::Unlink() {
  keyboardLink.Clear();
  if (!inputField) return;
  inputField->SetCaret(std::nullopt);
  if (KeyboardHandler* keyboard = KeyboardHandler::Instance()) keyboard->UnfollowTransform(inputField->Owner());
}

void LocalToolkitInputFieldController::Dispose() {
  triggerButtonController.Dispose();
  // Without links this field is not being edited, and the keyboard may be open for another one, so
  // it is left alone. The destructor's call after an explicit Dispose also ends here.
  if (keyboardLink.Count() == 0) return;
  // Unlinking first keeps the closing below from reaching EndEditing, so a disposed field raises
  // neither OnSubmit nor OnNavigate.
  Unlink();
  if (KeyboardHandler* keyboard = KeyboardHandler::Instance()) keyboard->CloseKeyboard();
}

}  // namespace Corvendale::Ui
