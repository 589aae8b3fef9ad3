/*
 * Plays a user at the controls: finds one by label or object name, turns head and hand to it and
 * pinches. Click and Type both go through Press, which runs its caller's search again at the end
 * of each frame, so a control that shows up late or gives way to another is still found. Failures
 * are thrown through the awaited task.
 */
#include "engine/widgets/operating.h"

#include <functional>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/widgets/keyboard.h"

namespace Corvendale::Engine {

namespace {

const Pointer& RightHand() { return Input::Current().PointerOf(Handedness::Right); }

Keyboard* FindOpenKeyboard() {
  for (Keyboard* keyboard : Scene::Current().Root().AllInChildren<Keyboard>()) {
    if (keyboard->IsOpen()) return keyboard;
  }
  return nullptr;
}

// Pinches once the ray rests on what `find` gives. The aim follows the control, which may be on the move.
Task<> Press(Simulator& user, std::function<Control*()> find, std::string what) {
  Ref<Control> control;
  const Subscription aiming = user.OnFrame.Subscribe([&] {
    if (control) user.PointAt(control->Owner().Position());
  });
  const double deadline = Time::Now() + kPatienceSeconds;
  for (;;) {
    // By the end of a frame, whatever it has shown is laid out.
    co_await WaitFor(Phase::EndOfFrame);
    Control* found = find();
    // Only a control found in the previous pass too, and aimed at since, is pinched, so at least
    // two frame ends go by. The test stands before the deadline, so a success in the last frame
    // still counts.
    if (found != nullptr && control == found && RightHand().target == found) break;
    if (Time::Now() >= deadline) {
      const Ref<Interactable>& cover = RightHand().target;
      if (found == nullptr) throw std::runtime_error(fmt::format("{} is not shown and enabled", what));
      if (!cover) throw std::runtime_error(fmt::format("{} is out of reach", what));
      throw std::runtime_error(fmt::format("{} is hidden behind \"{}\"", what, cover->Owner().Name()));
    }
    if (found != nullptr && control != found) {
      const auto* keyboard = found->Owner().GetInParents<Keyboard>();
      user.LookAt((keyboard != nullptr ? keyboard->Owner() : found->Owner()).Position());
    }
    control = found;
  }
  co_await user.Pinch(0);
}

}  // namespace

Control* FindControl(std::string_view label) {
  Control* best = nullptr;
  std::pair<bool, float> bestRank;
  for (Control* control : Scene::Current().Root().AllInChildren<Control>()) {
    if (!control->IsSelectable() || control->Surface() == nullptr) continue;
    const Object& object = control->Owner();
    const bool byName = control->Label() != label;
    if ((byName && object.Name() != label) || !IsShown(object)) continue;
    // False sorts before true, so a label 80 degrees off beats an object name 5 degrees off; the
    // angle decides only among matches of one sort. On a tie the first found stays.
    const std::pair rank(byName, Angle(Head().Forward(), object.Position() - Head().Position()));
    if (best != nullptr && rank >= bestRank) continue;
    best = control;
    bestRank = rank;
  }
  return best;
}

Task<> Click(Simulator& user, std::string label) {
  return Press(
      user, [label] { return FindControl(label); }, fmt::format("\"{}\"", label));
}

Task<> Type(Simulator& user, std::string text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::string character = text.substr(at, NextCharacter(text, at) - at);
    bool typesIt = false;
    // Errors name no character, since the text may be a password.
    const std::function<Control*()> nextKey = [&]() -> Control* {
      const Keyboard* keyboard = FindOpenKeyboard();
      if (keyboard == nullptr) return nullptr;
      Button* key = keyboard->KeyTowards(character);
      if (key == nullptr) throw std::runtime_error("The keyboard has no key for a character of the text");
      typesIt = character == " " || key->Label() == character;
      return key;
    };
    const std::string what = "The keyboard";
    co_await Press(user, nextKey, what);
    // After a key that only leads to the character, such as Shift, `at` stays, and the next round
    // looks for the same character again.
    if (typesIt) at += character.size();
  }
}

}  // namespace Corvendale::Engine
