#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/async/signal.h"

// What a panel needs of its controls, whether they are reached over the bus or held directly.

namespace Corvendale::Engine {
enum class Icon : char32_t;
}

namespace Corvendale::Ui {

// A button. The setters return it, for chaining.
class IButtonControllable {
 public:
  IButtonControllable() = default;
  IButtonControllable(const IButtonControllable&) = delete;
  IButtonControllable& operator=(const IButtonControllable&) = delete;
  virtual ~IButtonControllable() = default;

  // In this order. A callback may destroy the button.
  Signal<> OnClicked;
  Signal<IButtonControllable&> OnButtonControllableClicked;

  virtual IButtonControllable& SetSelectability(bool isSelectable) = 0;
  virtual IButtonControllable& SetVisibility(bool isVisible) = 0;
  virtual IButtonControllable& SetText(int textIndex) = 0;
  virtual IButtonControllable& SetText(std::string_view text) = 0;
  virtual IButtonControllable& SetSpriteIcon(Engine::Icon icon) = 0;
  // No click is heard after this. Destruction does the same.
  virtual void Dispose() = 0;

  IButtonControllable& Selectable() { return SetSelectability(true); }
  IButtonControllable& Unselectable() { return SetSelectability(false); }
  IButtonControllable& Show() { return SetVisibility(true); }
  IButtonControllable& Hide() { return SetVisibility(false); }

 protected:
  void RaiseClicked() {
    const std::weak_ptr<const bool> alive = life;
    OnClicked.Send();
    if (!alive.expired()) OnButtonControllableClicked.Send(*this);
  }

 private:
  std::shared_ptr<const bool> life = std::make_shared<const bool>();
};

// A button that is on or off. A click never changes that: its owner does, with SetToggle.
class IToggleButtonControllable : public virtual IButtonControllable {
 public:
  virtual bool IsToggled() const = 0;
  virtual IToggleButtonControllable& SetToggle(bool isToggled) = 0;

  IToggleButtonControllable& SetToggledOn() { return SetToggle(true); }
  IToggleButtonControllable& SetToggledOff() { return SetToggle(false); }
};

// A line of text that the user edits.
class IInputFieldControllable {
 public:
  virtual ~IInputFieldControllable() = default;

  Signal<const std::string&> OnValueChanged;  // by the user
  Signal<const std::string&> OnSubmit;
  Signal<bool> OnNavigate;  // true: to the next field

  virtual std::string Value() const = 0;
  virtual void SetValue(std::string value) = 0;
  // Starts editing.
  virtual void Select() = 0;
  virtual IInputFieldControllable& SetSelectability(bool isSelectable) = 0;
  virtual IInputFieldControllable& SetVisibility(bool isVisible) = 0;
  virtual void Dispose() = 0;

  IInputFieldControllable& Selectable() { return SetSelectability(true); }
  IInputFieldControllable& Unselectable() { return SetSelectability(false); }
  IInputFieldControllable& Show() { return SetVisibility(true); }
  IInputFieldControllable& Hide() { return SetVisibility(false); }
};

}  // namespace Corvendale::Ui
