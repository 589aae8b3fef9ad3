#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/widgets/controls.h"

namespace Corvendale::Engine {

enum class KeyboardCloseAction { None, Submit, NavigateForward, NavigateBackward };

// The keyboard in the scene, with its own line of text. While it is open the real keyboard types into it too.
//
// Its top edge lies a hand's breadth above its object, which is meant to stand 0.105 m below the field being edited.
class Keyboard : public Component {
 public:
  // Adds a closed keyboard as a child.
  static Keyboard& Build(Object& parent);

  bool submitOnEnter = true;
  bool tabIsNavigation = true;
  std::optional<float> closeAfterIdleSeconds;

  Signal<bool> OnOpenChanged;
  Signal<const std::string&> OnTextChanged;  // by the user
  Signal<KeyboardCloseAction> OnClosed;      // the line still holds the text, and is emptied afterwards
  Signal<Object&> OnKeyPressed;              // a key in the scene

  // With the caret at the end.
  void Open(std::string text, KeyboardLayout layout = KeyboardLayout::Alphabetic);
  // Nothing unless it is open.
  void Close(KeyboardCloseAction action = KeyboardCloseAction::None);
  bool IsOpen() const { return static_cast<bool>(realKeys); }
  // For its placeholder, content type, value and caret.
  InputField& Line() const { return *line; }

  // The key to press next in order to type a character: its own, or one that brings that up. Null if there is none.
  Button* KeyTowards(std::string_view character) const;

 private:
  enum class Shift { Off, Once, Locked };

  void Update() override;
  void OnDisabled() override { Close(); }

  void BuildKeys();
  Button& Bind(Button& key, std::function<void()> action);
  void Strike(const Keystroke& stroke);
  void Replace(std::size_t from, std::size_t to, std::string_view text);
  void MoveCaret(std::size_t offset);
  void ShowPage(bool symbols, Shift newShift);

  Ref<Object> panel;
  Ref<InputField> line;
  std::vector<Ref<Button>> characterKeys;
  Ref<Button> spaceKey;
  Ref<Button> shiftKey;
  Ref<Button> pageKey;

  KeyboardLayout letters = KeyboardLayout::Alphabetic;
  bool showsSymbols = false;
  Shift shift = Shift::Off;
  std::size_t caret = 0;
  double lastUsed = 0;
  Subscription realKeys;
  Subscriptions keys;
};

}  // namespace Corvendale::Engine
