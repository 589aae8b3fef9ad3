/*
 * Builds and runs a keyboard that stands in the scene. Its keys for typing, moving and closing,
 * and the real keyboard while it is open, meet in Strike, which edits the line through Replace and
 * MoveCaret or calls Close. The realKeys subscription doubles as the open flag. ShowPage sets the
 * page and the shift together and relabels the keys, and a character key types whatever its label
 * says at that moment.
 */
#include "engine/widgets/keyboard.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/input/input.h"
#include "engine/widgets/widgets.h"

namespace Corvendale::Engine {

namespace {

// Each page holds 40 characters, four rows of ten. BuildKeys makes as many keys as the first page
// has characters and ShowPage indexes the others by key, so the pages must stay equally long.
constexpr int kKeysPerRow = 10;
// By KeyboardLayout; four rows each.
constexpr std::array<std::string_view, 4> kPages{
    "1234567890qwertyuiopasdfghjkl,zxcvbnm.-_",
    R"(1234567890!"#$%&'()*+,/:;<=>?@[\]^`{|}~.)",
    "1234567890qwertyuiopasdfghjkl/zxcvbnm.-:",
    "1234567890qwertyuiopasdfghjkl@zxcvbnm.-_",
};
constexpr float kTopEdge = 0.078F;
constexpr float kKeySize = 0.034F;
constexpr float kWideKey = 0.072F;

std::string_view PageOf(KeyboardLayout layout) { return kPages.at(static_cast<std::size_t>(layout)); }

char Upper(char character) { return static_cast<char>(std::toupper(static_cast<unsigned char>(character))); }

Button& Key(Object& parent, std::string name, Icon icon, float width) {
  return Widgets::Sized(Widgets::IconButton(parent, std::move(name), icon), width, kKeySize);
}

}  // namespace

Keyboard& Keyboard::Build(Object& parent) {
  auto& keyboard = parent.AddChild("Keyboard").Add<Keyboard>();
  keyboard.panel = Widgets::Panel(keyboard.Owner(), "Keys");
  keyboard.panel->SetLocalPosition(kUp * kTopEdge);
  keyboard.panel->SetActive(false);
  // It opens over other panels, whose texts must not show through.
  keyboard.panel->Get<Shape>()->color.a = 1;
  keyboard.panel->Get<SortingGroup>()->order = 1;
  // With the pivot on the top edge, the layout keeps that edge in place and lets the panel grow
  // downwards.
  Widgets::ElementOf(*keyboard.panel).SetPivot({0.5F, 1});
  keyboard.BuildKeys();
  return keyboard;
}

void Keyboard::BuildKeys() {
  using enum Keystroke::Kind;
  const auto strike = [this](Keystroke::Kind kind) { return [this, kind] { Strike({kind}); }; };
  const StackStyle tight{.spacing = Theme::kTightSpacing};

  Object& top = Widgets::Row(*panel, tight);
  line = Widgets::InputField(top, {});
  Bind(Key(top, "Close keyboard", Icon::KeyboardHide, kWideKey), strike(Escape));

  Object& body = Widgets::Row(*panel, tight);
  Object& left = Widgets::Column(body, tight);
  Object& grid = Widgets::Grid(left, kKeysPerRow, {.spacing = Vec2(Theme::kTightSpacing)});
  for (std::size_t i = 0; i < kPages.front().size(); ++i) {
    Button& key = Key(grid, "Key", Icon::None, kKeySize);
    key.label->style.fontSize = Theme::kHeadingSize;
    characterKeys.emplace_back(Bind(key, [this, &key] {
      // Must come before ShowPage, which changes the label. Only a shift for one key ends here; a
      // locked one stays.
      Strike({.text = key.Label()});
      if (shift == Shift::Once) ShowPage(showsSymbols, Shift::Off);
    }));
  }

  Object& bottom = Widgets::Row(left, tight);
  pageKey = Bind(Key(bottom, "Symbols", Icon::None, kWideKey), [this] { ShowPage(!showsSymbols, Shift::Off); });
  spaceKey = Bind(Widgets::Grow(Key(bottom, "Space", Icon::SpaceBar, 0)), [this] { Strike({.text = " "}); });
  Bind(Key(bottom, "Caret left", Icon::ChevronLeft, kKeySize), strike(Left));
  Bind(Key(bottom, "Caret right", Icon::ChevronRight, kKeySize), strike(Right));

  Object& right = Widgets::Column(body, tight);
  Bind(Key(right, "Backspace", Icon::Backspace, kWideKey), strike(Backspace));
  Bind(Key(right, "Tab", Icon::KeyboardTab, kWideKey), [this] { Strike({shift == Shift::Once ? BackTab : Tab}); });
  shiftKey = Bind(Key(right, "Shift", Icon::ArrowUpward, kWideKey), [this] {
    // Repeated presses go from Off to Once to Locked and back to Off, and also leave the symbols
    // page.
    ShowPage(false, shift == Shift::Off ? Shift::Once : shift == Shift::Once ? Shift::Locked : Shift::Off);
  });
  Button& enter = Bind(Widgets::Grow(Widgets::IconButton(right, "Enter", Icon::KeyboardReturn)), strike(Enter));
  enter.SetKind(ButtonKind::Primary);
}

Button& Keyboard::Bind(Button& key, std::function<void()> action) {
  keys += key.OnClick.Subscribe([this, &key, action = std::move(action)] {
    lastUsed = Time::Now();
    // Sent before the action, so listeners hear of the key while the keyboard is still as it was,
    // even if the action closes it.
    OnKeyPressed.Send(key.Owner());
    action();
  });
  return key;
}

void Keyboard::Open(std::string text, KeyboardLayout layout) {
  const bool symbols = layout == KeyboardLayout::Symbols;
  // Remembered for the page key, which returns from the symbols to this page.
  letters = symbols ? KeyboardLayout::Alphabetic : layout;
  ShowPage(symbols, Shift::Off);
  line->SetValue(std::move(text));
  // The length is read from the line because text has been moved from.
  MoveCaret(line->Value().size());
  lastUsed = Time::Now();
  if (IsOpen()) return;
  // Comes before the signal, so that listeners already find IsOpen true.
  realKeys = Input::Current().OnKeystroke.Subscribe([this](const Keystroke& stroke) { Strike(stroke); });
  panel->SetActive(true);
  OnOpenChanged.Send(true);
}

void Keyboard::Close(KeyboardCloseAction action) {
  if (!IsOpen()) return;
  // Comes first because it makes IsOpen false: a listener below that calls Close again gets
  // nothing, and one that calls Open gets a full opening with its own signal.
  realKeys.Dispose();
  panel->SetActive(false);
  OnOpenChanged.Send(false);
  OnClosed.Send(action);
  // Unless a listener has opened it for the next field, no password stays behind.
  if (!IsOpen()) line->SetValue({});
}

void Keyboard::Update() {
  if (IsOpen() && closeAfterIdleSeconds && Time::Now() - lastUsed >= *closeAfterIdleSeconds) Close();
}

void Keyboard::Strike(const Keystroke& stroke) {
  using enum Keystroke::Kind;
  using enum KeyboardCloseAction;
  lastUsed = Time::Now();
  const std::string& text = line->Value();
  // The line is open to callers through Line(), so its value may have become shorter since the
  // last stroke.
  caret = std::min(caret, text.size());
  switch (stroke.kind) {
    case Text:
      return Replace(caret, caret, stroke.text);
    case Backspace:
      // Removes a whole character: in "aé" with the caret at 3, bytes 1 and 2 go. At the start
      // both ends are 0 and Replace does nothing.
      return Replace(PreviousCharacter(text, caret), caret, {});
    case Left:
      return MoveCaret(PreviousCharacter(text, caret));
    case Right:
      return MoveCaret(NextCharacter(text, caret));
    case Enter:
      return Close(submitOnEnter ? Submit : None);
    case Escape:
      return Close(None);
    case Tab:
    case BackTab:
      if (tabIsNavigation) Close(stroke.kind == Tab ? NavigateForward : NavigateBackward);
      return;
  }
}

void Keyboard::Replace(std::size_t from, std::size_t to, std::string_view text) {
  if (from == to && text.empty()) return;
  std::string edited = line->Value();
  // Works on a copy of the value. The line and the caret are both up to date before OnTextChanged
  // goes out.
  line->SetValue(edited.replace(from, to - from, text));
  MoveCaret(from + text.size());
  OnTextChanged.Send(edited);
}

void Keyboard::MoveCaret(std::size_t offset) {
  caret = offset;
  line->SetCaret(caret);
}

void Keyboard::ShowPage(bool symbols, Shift newShift) {
  showsSymbols = symbols;
  shift = newShift;
  const std::string_view page = PageOf(symbols ? KeyboardLayout::Symbols : letters);
  for (std::size_t i = 0; i < characterKeys.size(); ++i) {
    // SetLabel takes rich text, so a character such as < has to be escaped to appear as itself.
    characterKeys[i]->SetLabel(EscapeTags(std::string(1, shift == Shift::Off ? page[i] : Upper(page[i]))));
  }
  pageKey->SetLabel(symbols ? "ABC" : "#+=");
  shiftKey->SetToggled(shift != Shift::Off);
  shiftKey->SetIcon(shift == Shift::Locked ? Icon::KeyboardCapslock : Icon::ArrowUpward);
}

// Gives one step at a time, so the caller presses the key and asks again. For "A" while small
// letters show, no label matches and the answer is Shift; after that press the key itself is
// found. For "%" on a letter page it is the page key. A character of several bytes that no key
// shows gives null.
Button* Keyboard::KeyTowards(std::string_view character) const {
  if (character == " ") return spaceKey.Get();
  const auto shown = std::ranges::find(characterKeys, character, [](const Ref<Button>& key) { return key->Label(); });
  if (shown != characterKeys.end()) return shown->Get();
  if (character.size() != 1) return nullptr;
  if (!showsSymbols && std::isalpha(static_cast<unsigned char>(character.front())) != 0) return shiftKey.Get();
  const std::string_view otherPage = PageOf(showsSymbols ? letters : KeyboardLayout::Symbols);
  const bool isThere = std::ranges::any_of(otherPage, [&](char key) { return Upper(key) == Upper(character.front()); });
  return isThere ? pageKey.Get() : nullptr;
}

}  // namespace Corvendale::Engine
