/*
 * Turns queued window events into calls on a Simulator. Once per simulator frame Update takes
 * events until one must end the frame, then derives hand, walk, aim and touch from what they left
 * in `held`, `mouse` and the flags. While someone listens for keystrokes, new presses other than
 * Shift go to Type instead of steering. Aiming is put off through `aimIsStale`, so a frame with
 * several causes points the hand once.
 */
#include "engine/input/desktop_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"

namespace Corvendale::Engine {

using namespace WindowEvents;

namespace {

constexpr float kWalkMetresPerSecond = 1.4F;
constexpr float kSteepestPitchDeg = 89;
constexpr float kArmMetresPerStep = 0.02F;
// A point this far off is as good as a direction.
constexpr float kAimMetres = 100;
// Where H holds the left palm, from the eyes.
constexpr Vec3 kRaisedPalm{-0.12F, -0.1F, 0.45F};
// F stops the finger this short of the surface, as a real one arrives from the front.
constexpr float kTouchGapMetres = 0.001F;

bool IsTyping() { return !Input::Current().OnKeystroke.Empty(); }

}  // namespace

DesktopControls::DesktopControls(Simulator& user) : user(user), frames(user.OnFrame.Subscribe([this] { Update(); })) {}

void DesktopControls::SetView(const Vec2& size, float verticalFovDeg) {
  // At least 1, since a zero height would make `focalLength` zero, and looking divides by it. A
  // view 1000 high with 90 degrees gives 500 / tan 45 = 500.
  viewSize = glm::max(size, Vec2(1));
  focalLength = viewSize.y / 2 / std::tan(verticalFovDeg * kDegToRad / 2);
}

void DesktopControls::Update() {
  // The event that fills the frame is popped too, and the rest wait: a click queued as down and up
  // presses in this frame and lets go in the next.
  for (bool frameIsFull = false; !frameIsFull && !pending.empty(); pending.pop_front()) {
    frameIsFull = std::visit([this](const auto& event) { return Take(event); }, pending.front());
  }
  // This and Walk may set `aimIsStale`, so they run before Aim, or the hand would lag a frame.
  ChooseHand();
  Walk();
  if (std::exchange(aimIsStale, false)) Aim();
  if (touching) {
    const Input& input = Input::Current();
    const std::optional<Hit>& hit = input.GazeHit();
    user.Touch(hit ? std::optional(input.GazeRay().At(hit->distance - kTouchGapMetres)) : std::nullopt, hand);
  }
}

bool DesktopControls::Take(const MouseMoved& event) {
  if (looking && mouse) {
    const Vec2 turn = (event.position - *mouse) / focalLength * kRadToDeg;
    const Vec3 angles = EulerAngles(user.HeadPose().rotation);
    // Pitch is positive downwards, as is the mouse's y. It must be signed before the clamp: 350
    // taken as it is would end at 89, not near -10.
    const float pitch = std::clamp(DeltaAngle(0, angles.x) + turn.y, -kSteepestPitchDeg, kSteepestPitchDeg);
    user.PlaceHead(user.HeadPose().position, angles.y + turn.x, pitch);
  }
  mouse = event.position;
  aimIsStale = true;
  return false;
}

bool DesktopControls::Take(const MouseButtonChanged& event) {
  if (event.button == MouseButton::Right) looking = event.down;
  if (event.button == MouseButton::Middle) SetTouching(event.down);
  if (event.button == MouseButton::Left) SetPinching(event.down);
  return event.button != MouseButton::Right;
}

bool DesktopControls::Take(const WheelTurned& event) {
  if (!pinching) return false;
  armLength = std::max(armLength + event.steps * kArmMetresPerStep, kArmMetresPerStep);
  user.SetArmLength(armLength, hand);
  return false;
}

bool DesktopControls::Take(const KeyChanged& event) {
  // Releases and Shift pass even while typing, so a key held since before is still let go and
  // BackTab can see Shift.
  if (event.down && event.key != Key::Shift && IsTyping()) {
    Type(event.key);
    return false;
  }
  // Key repeats change nothing in `held`, so they cost no frame.
  const bool changed = event.down ? held.insert(event.key).second : held.erase(event.key) > 0;
  if (!changed) return false;
  if (event.key == Key::F) SetTouching(event.down);
  if (event.key == Key::H && event.down) {
    user.ShowPalm(user.FromHead(kRaisedPalm), Handedness::Left);
  }
  if (event.key == Key::H && !event.down) user.HideHand(Handedness::Left);
  MoveSticks();
  return true;
}

bool DesktopControls::Take(const TextTyped& event) {
  user.Strike({.text = event.text});
  return false;
}

// Each pass of the loop erases one key by the path of a real release, which also hides the palm
// and centres the sticks.
bool DesktopControls::Take(const FocusLost& /*event*/) {
  while (!held.empty()) Take(KeyChanged{*held.begin(), false});
  looking = false;
  SetPinching(false);
  SetTouching(false);
  return true;
}

void DesktopControls::Type(Key key) {
  using enum Keystroke::Kind;
  if (key == Key::Backspace) user.Strike({Backspace});
  if (key == Key::Enter) user.Strike({Enter});
  if (key == Key::Tab) user.Strike({held.contains(Key::Shift) ? BackTab : Tab});
  if (key == Key::Escape) user.Strike({Escape});
  if (key == Key::Left) user.Strike({Left});
  if (key == Key::Right) user.Strike({Right});
}

void DesktopControls::SetPinching(bool value) {
  if (std::exchange(pinching, value) == value) return;
  // What the wheel adds lasts for one pinch.
  armLength = Simulator::kArmMetres;
  user.SetPinching(pinching, hand);
  aimIsStale = true;
}

void DesktopControls::SetTouching(bool value) {
  if (std::exchange(touching, value) && !value) user.Touch(std::nullopt, hand);
}

void DesktopControls::ChooseHand() {
  const Handedness wanted = held.contains(Key::Shift) && !IsTyping() ? Handedness::Left : Handedness::Right;
  // The switch waits while the hand is busy, so that the release reaches the hand that pressed.
  if (wanted == hand || pinching || touching || Input::Current().PointerOf(hand).isDown) return;
  user.HideHand(std::exchange(hand, wanted));
  aimIsStale = true;
}

float DesktopControls::Pull(Key negative, Key positive) const {
  return static_cast<float>(held.contains(positive)) - static_cast<float>(held.contains(negative));
}

void DesktopControls::Walk() {
  const Vec3 step{Pull(Key::A, Key::D), Pull(Key::Q, Key::E), Pull(Key::S, Key::W)};
  if (step == kZero) return;
  const Vec3 angles = EulerAngles(user.HeadPose().rotation);
  // Normalized, so W with D is no faster than W alone; yaw only, so looking down does not slow the
  // walk.
  const Vec3 move = Euler(0, angles.y, 0) * Normalized(step) * kWalkMetresPerSecond * Time::Delta();
  user.PlaceHead(user.HeadPose().position + move, angles.y, angles.x);
  aimIsStale = true;
}

void DesktopControls::Aim() {
  if (!mouse) return;
  const Vec2 fromCentre = *mouse - viewSize / 2.0F;
  // Window y grows downwards, hence the minus.
  user.PointAt(user.FromHead(Normalized({fromCentre.x, -fromCentre.y, focalLength}) * kAimMetres), hand);
  if (!pinching && !Input::Current().PointerOf(hand).isDown) user.SetArmLength(Simulator::kArmMetres, hand);
}

void DesktopControls::MoveSticks() {
  user.SetAxis(Axis::LeftStickX, Pull(Key::J, Key::L));
  user.SetAxis(Axis::LeftStickY, Pull(Key::I, Key::K));
  user.SetAxis(Axis::RightStickX, Pull(Key::Left, Key::Right));
  user.SetAxis(Axis::RightStickY, Pull(Key::Up, Key::Down));
  user.SetAxis(Axis::RightTrigger, static_cast<float>(held.contains(Key::Space)));
}

}  // namespace Corvendale::Engine
