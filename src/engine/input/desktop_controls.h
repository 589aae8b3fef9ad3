#pragma once

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "engine/input/simulator.h"

namespace Corvendale::Engine {

// What a window reports, whichever library opened it.
namespace WindowEvents {

enum class MouseButton { Left, Middle, Right };
// By their place on the keyboard.
enum class Key {
  W,
  A,
  S,
  D,
  Q,
  E,
  I,
  J,
  K,
  L,
  F,
  H,
  Up,
  Down,
  Left,
  Right,
  Space,
  Shift,
  Backspace,
  Enter,
  Tab,
  Escape
};

struct MouseMoved {
  Vec2 position;  // in the units of SetView, from the top left corner
};
struct MouseButtonChanged {
  MouseButton button;
  bool down;
};
struct WheelTurned {
  float steps;  // positive away from the user
};
// Repeats count as further presses.
struct KeyChanged {
  Key key;
  bool down;
};
struct TextTyped {
  std::string text;  // UTF-8
};
struct FocusLost {};

}  // namespace WindowEvents

using WindowEvent = std::variant<WindowEvents::MouseMoved, WindowEvents::MouseButtonChanged, WindowEvents::WheelTurned,
                                 WindowEvents::KeyChanged, WindowEvents::TextTyped, WindowEvents::FocusLost>;

// Steers the simulated user by mouse and keys. It moves only what they move, so a script can run beside it.
class DesktopControls {
 public:
  // The name of the strip along the window's bottom edge that shows kHelp, a child of the head.
  static constexpr std::string_view kHelpName = "Steering hint";
  static constexpr std::string_view kHelp =
      "Click: pinch   Right-drag: look   WASD QE: walk   F: touch   Shift: left hand   H: palm   Wheel: push, pull   "
      "IJKL, arrows, Space: sticks";

  explicit DesktopControls(Simulator& user);

  void SetView(const Vec2& size, float verticalFovDeg);
  // Takes effect in the next frame; or later, so that every press and release has a frame of its own.
  void Handle(WindowEvent event) { pending.push_back(std::move(event)); }

 private:
  using Key = WindowEvents::Key;

  // Each gives true if the frame must end before the next event.
  bool Take(const WindowEvents::MouseMoved& event);
  bool Take(const WindowEvents::MouseButtonChanged& event);
  bool Take(const WindowEvents::WheelTurned& event);
  bool Take(const WindowEvents::KeyChanged& event);
  bool Take(const WindowEvents::TextTyped& event);
  bool Take(const WindowEvents::FocusLost& event);

  void Update();
  void Type(Key key);
  void Walk();
  void Aim();
  void MoveSticks();
  void ChooseHand();
  void SetPinching(bool value);
  void SetTouching(bool value);
  float Pull(Key negative, Key positive) const;

  Simulator& user;
  Vec2 viewSize{1, 1};
  float focalLength = 1;  // in the units of viewSize
  std::deque<WindowEvent> pending;
  std::set<Key> held;
  std::optional<Vec2> mouse;
  Handedness hand = Handedness::Right;
  float armLength = Simulator::kArmMetres;
  bool looking = false;
  bool pinching = false;
  bool touching = false;
  bool aimIsStale = false;
  Subscription frames;
};

}  // namespace Corvendale::Engine
