#pragma once

#include <string>
#include <vector>

#include "core/logging/logger.h"
#include "engine/widgets/keyboard.h"
#include "ui/buttons/controllable.h"

// For panels that hold their widgets directly. A wrapper whose widget is gone does nothing.

namespace Corvendale::Ui {

// Drives one button.
class LocalToolkitButtonController : public virtual IButtonControllable {
 public:
  explicit LocalToolkitButtonController(Engine::Button& button, std::vector<std::string> indexedText = {},
                                        Logger logger = Logger("LocalToolkitButtonController"));

  IButtonControllable& SetSelectability(bool isSelectable) override;
  IButtonControllable& SetVisibility(bool isVisible) override;
  // An index without a text is logged and ignored.
  IButtonControllable& SetText(int textIndex) override;
  IButtonControllable& SetText(std::string_view text) override;
  IButtonControllable& SetSpriteIcon(Engine::Icon icon) override;
  void Dispose() override { clicks.Dispose(); }

  std::string CurrentButtonText() const { return button ? button->label->Get() : std::string(); }

 protected:
  virtual void OnInteractableClicked() { RaiseClicked(); }

  Engine::Ref<Engine::Button> button;
  Logger logger;

 private:
  std::vector<std::string> indexedText;
  Subscription clicks;
};

// Drives one toggle.
class LocalToolkitToggleButtonController final : public LocalToolkitButtonController, public IToggleButtonControllable {
 public:
  LocalToolkitToggleButtonController(Engine::Button& toggle, bool isToggled, std::vector<std::string> indexedText = {},
                                     Logger logger = Logger("LocalToolkitToggleButtonController"));

  bool IsToggled() const override { return isToggled; }
  IToggleButtonControllable& SetToggle(bool value) override;

 private:
  void OnInteractableClicked() override;

  bool isToggled = false;
};

// Drives one field, which is edited on the scene's keyboard. The field is its own trigger button.
class LocalToolkitInputFieldController final : public IInputFieldControllable {
 public:
  explicit LocalToolkitInputFieldController(Engine::InputField& field);
  ~LocalToolkitInputFieldController() override { Dispose(); }

  std::string Value() const override { return inputField ? inputField->Value() : std::string(); }
  void SetValue(std::string value) override;
  void Select() override;
  IInputFieldControllable& SetSelectability(bool isSelectable) override;
  IInputFieldControllable& SetVisibility(bool isVisible) override;
  // Also closes the keyboard if that is open for this field.
  void Dispose() override;

 private:
  void TakeText(const std::string& text);
  void EndEditing(const std::string& text, Engine::KeyboardCloseAction action);
  void Unlink();

  Engine::Ref<Engine::InputField> inputField;
  LocalToolkitButtonController triggerButtonController;
  Subscription clicks;
  Subscriptions keyboardLink;
};

}  // namespace Corvendale::Ui
