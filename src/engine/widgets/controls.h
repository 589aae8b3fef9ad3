#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/animation/tween.h"
#include "engine/input/interactable.h"
#include "engine/render/renderers.h"
#include "engine/text/text.h"

// The behaviour of the controls that the functions in widgets.h build.

namespace Corvendale::Engine {

enum class ControlState { Normal, Focused, Pressed, Disabled };

// What the user operates on a panel.
class Control : public Interactable {
 public:
  Control();

  // One that is not selectable is greyed out and does nothing, but still hides what is behind it.
  void SetSelectable(bool value);
  bool IsSelectable() const { return selectable; }
  ControlState State() const;
  // What the user would call it, without tags.
  virtual std::string Label() const { return {}; }

  // After each change of State(), or of anything else that shows.
  Signal<> OnLookChanged;

 protected:
  void OnEnabled() override;
  void Restyle();

  Subscriptions subscriptions;

 private:
  virtual void ShowLook() = 0;

  bool selectable = true;
};

enum class ButtonKind {
  Normal,
  Primary,  // the step that a page leads to
  Danger,
  Setting,  // does not light up for being on: something on it shows that
};

// Clicked by a pinch that starts and ends on it, or by a finger from the front.
class Button : public Control {
 public:
  Button();

  Ref<Shape> face;
  Ref<Text> label;
  Ref<Image> icon;
  bool isToggle = false;
  bool pressByTouch = true;

  // A toggle has already flipped.
  Signal<> OnClick;
  // For every button in the scene, before its own OnClick.
  static Signal<Button&>& OnAnyClick();

  // As the user's click: nothing unless selectable.
  void Click();
  // Sends no click.
  void SetToggled(bool value);
  bool IsToggled() const { return toggled; }
  void SetKind(ButtonKind value);

  // An empty label or icon takes no room.
  void SetLabel(std::string_view richText);
  void SetIcon(Icon value);
  void SetIcon(TexturePtr image);
  std::string Label() const override { return label->Plain(); }

 protected:
  struct Colors {
    Color face;
    Color border;
    Color content;

    bool operator==(const Colors&) const = default;
  };

  virtual Colors WantedColors() const;
  void OnDisabled() override;

 private:
  void ShowLook() override;
  void Paint(const Colors& colors);

  ButtonKind kind = ButtonKind::Normal;
  bool toggled = false;
  std::optional<Colors> wanted;  // none while hidden, so that it reappears without a transition
  Tween transition;
};

// The sliding knob that shows whether the toggle above it is on.
class SwitchKnob : public Component {
 public:
  Ref<Button> toggle;
  Ref<Shape> track;
  Ref<Shape> knob;

 private:
  void OnEnabled() override;
  void OnDisabled() override { looks.Dispose(); }
  void Show(float phase);

  float shownPhase = 0;
  Tween slide;
  Subscription looks;
};

// A value from 0 to 1 that a pinch sets and drags.
class Slider : public Control {
 public:
  struct Change {
    float oldValue;
    float newValue;
  };

  Slider();

  Ref<Shape> track;
  Ref<Shape> fill;
  Ref<Shape> thumb;
  int stepDivisions = 0;  // above 0, the user's values snap to this many equal steps

  Signal<const Change&> OnValueUpdated;  // also for SetValue
  Signal<const Change&> OnInteractionStarted;
  Signal<const Change&> OnInteractionEnded;

  float Value() const { return value; }
  void SetValue(float newValue);
  // Where the thumb stands for a value, in world space.
  Vec3 PointAt(float someValue) const;

 private:
  void OnCreated() override;
  void ShowLook() override;
  float Travel() const;
  void Grab(const Pointer& pointer);
  void Follow(const Pointer& pointer);
  void Release(const Pointer& pointer);

  float value = 0;
  std::optional<Handedness> holder;
};

enum class ContentType { Standard, Password };
enum class KeyboardLayout { Alphabetic, Symbols, Url, Email };

// Shows one line of the user's text, literally. It is a button, whose owner answers a click by opening the keyboard.
class InputField : public Button {
 public:
  KeyboardLayout keyboardLayout = KeyboardLayout::Alphabetic;
  Ref<Shape> caret;  // its object is active while a caret is set

  const std::string& Value() const { return value; }
  void SetValue(std::string text);
  const std::string& Placeholder() const { return placeholder; }
  void SetPlaceholder(std::string text);
  ContentType Content() const { return content; }
  void SetContent(ContentType type);
  // Marks the field as being edited, with a caret before this byte of the value; the text scrolls to keep it in view.
  void SetCaret(std::optional<std::size_t> offset);

  std::string Label() const override { return placeholder; }

 private:
  void OnCreated() override;
  Colors WantedColors() const override;
  void ShowValue();
  void ShowPart(std::string_view part);

  std::string value;
  std::string placeholder;
  ContentType content = ContentType::Standard;
  std::optional<std::size_t> caretOffset;
};

// The offsets of the UTF-8 character after and before the one at `offset`, within 0 and the text's size.
std::size_t NextCharacter(std::string_view text, std::size_t offset);
std::size_t PreviousCharacter(std::string_view text, std::size_t offset);

}  // namespace Corvendale::Engine
