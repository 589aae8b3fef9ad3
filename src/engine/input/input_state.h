#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/geometry.h"

namespace Corvendale::Engine {

enum class Handedness { Left, Right };
inline constexpr std::array kBothHands{Handedness::Left, Handedness::Right};

struct HandState {
  bool tracked = false;
  bool pinching = false;
  // When pinching last began or ended, in frame time. A source that knows the moment better than the frame that
  // reports it, such as a pinch let go between two frames, gives it; Input stamps any other change with the frame.
  double pinchChangedAt = 0;
  Pose pointer;  // the hand's ray leaves along its forward
  Vec3 indexTip;
  Pose palm;  // forward along the fingers, up out of the back of the hand

  Ray PointerRay() const { return {pointer.position, pointer.Forward()}; }
};

// A gamepad's axes. Sticks run from -1 to 1, to the right and towards the user; the trigger from 0 to 1.
enum class Axis { LeftStickX, LeftStickY, RightStickX, RightStickY, RightTrigger };
inline constexpr std::size_t kAxisCount = 5;

// One stroke of a keyboard, real or in the scene.
struct Keystroke {
  enum class Kind { Text, Backspace, Enter, Tab, BackTab, Escape, Left, Right };

  Kind kind = Kind::Text;
  std::string text;  // UTF-8
};

// All that the user does in one frame. A headset or the simulator fills it.
struct InputState {
  Pose head;
  std::array<HandState, kBothHands.size()> hands;
  std::optional<Ray> gaze;  // without eye tracking the head's direction stands in
  std::array<float, kAxisCount> axes{};
  std::vector<Keystroke> typed;

  HandState& Hand(Handedness hand) { return hands[static_cast<std::size_t>(hand)]; }
  const HandState& Hand(Handedness hand) const { return hands[static_cast<std::size_t>(hand)]; }
};

}  // namespace Corvendale::Engine
