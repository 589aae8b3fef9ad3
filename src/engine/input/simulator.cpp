/*
 * Turns head, hand, gaze and key commands into one input state per frame. The setters only store
 * what they are given, with world points converted to play space. Feed then poses both hands from
 * their rigs and passes the state to Input. Pinch and Drag work through the same setters over
 * several frames.
 */
#include "engine/input/simulator.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/scene/scene.h"

namespace Corvendale::Engine {

namespace {

// Where the right hand rests, from the eyes: out of the way of every panel, since a finger presses what it meets.
constexpr Vec3 kRestingHand{0.18F, -0.14F, 0.06F};

Vec3 InPlaySpace(const Vec3& point) { return PlaySpace().InverseTransformPoint(point); }

std::optional<Vec3> InPlaySpace(const std::optional<Vec3>& point) {
  return point ? std::optional(InPlaySpace(*point)) : std::nullopt;
}

}  // namespace

Simulator::Simulator() : frames(Scene::Current().On(Phase::Input, [this] { Feed(); })) {
  state.head = {Head().LocalPosition(), Head().LocalRotation()};
}

void Simulator::PlaceHead(const Vec3& position, float yawDeg, float pitchDeg) {
  state.head = {position, Euler(pitchDeg, yawDeg, 0)};
}

void Simulator::LookAt(const Vec3& point) {
  state.head.rotation = LookRotation(InPlaySpace(point) - state.head.position);
}

Vec3 Simulator::FromHead(const Vec3& offset) const {
  return PlaySpace().TransformPoint(state.head.position + state.head.rotation * offset);
}

void Simulator::GazeAt(const Vec3& point) { gazeTarget = InPlaySpace(point); }

Simulator::Rig& Simulator::Shown(Handedness hand) {
  RigOf(hand).shown = true;
  return RigOf(hand);
}

void Simulator::PointAt(const Vec3& point, Handedness hand) { gazeTarget = Shown(hand).aim = InPlaySpace(point); }

void Simulator::SetPinching(bool pinching, Handedness hand) {
  Rig& rig = Shown(hand);
  // Only a real change resets the time: the guard in Hold opens the hand a second time, after the
  // exact release time has been written.
  if (std::exchange(rig.pinching, pinching) != pinching) rig.pinchChangedAt = 0;
}

void Simulator::SetArmLength(float metres, Handedness hand) { Shown(hand).armLength = metres; }

void Simulator::Touch(const std::optional<Vec3>& point, Handedness hand) { Shown(hand).tip = InPlaySpace(point); }

void Simulator::ShowPalm(const std::optional<Vec3>& point, Handedness hand) { Shown(hand).palm = InPlaySpace(point); }

void Simulator::SetAxis(Axis axis, float value) {
  state.axes[static_cast<std::size_t>(axis)] = std::clamp(value, -1.0F, 1.0F);
}

Task<> Simulator::Pinch(float seconds, Handedness hand) { return Hold(std::nullopt, seconds, hand); }

Task<> Simulator::Drag(Vec3 to, float seconds, Handedness hand) { return Hold(to, seconds, hand); }

Task<> Simulator::Hold(std::optional<Vec3> sweepTo, float seconds, Handedness hand) {
  // Kept in world space, since PointAt converts each swept point back to play space.
  const Vec3 from = PlaySpace().TransformPoint(AimOf(RigOf(hand)));
  {
    const Finally release([this, hand] { SetPinching(false, hand); });
    SetPinching(true, hand);
    co_await WaitFor(Phase::Input);
    const double start = Time::Now();
    for (float phase = 0; phase < 1;) {
      // With no duration the phase is 1 at once, so a drag jumps straight to its end. A late frame
      // may give 1.2, which Lerp clamps.
      phase = seconds > 0 ? static_cast<float>(Time::Now() - start) / seconds : 1;
      if (sweepTo) PointAt(Lerp(from, *sweepTo, phase), hand);
      co_await WaitFor(Phase::Input);
    }
    // The fingers opened when the time was up, which a slow frame may have overrun.
    SetPinching(false, hand);
    // A 0.5 s hold begun at 10 s and noticed at 10.52 s is dated 10.5 s. This must follow
    // SetPinching, which sets the time to 0.
    RigOf(hand).pinchChangedAt = start + seconds;
  }
  co_await WaitFor(Phase::Input);
}

HandState Simulator::Posed(Handedness hand) {
  const Rig& rig = RigOf(hand);
  if (!rig.shown) return {};
  const Pose& head = state.head;
  // A hand that has not aimed points where the head faces.
  const Quat aim = LookRotation(AimOf(rig) - head.position);
  const Vec3 offset = hand == Handedness::Right ? kRestingHand : WithX(kRestingHand, -kRestingHand.x);
  const Vec3 rest = head.position + head.rotation * offset;
  // The ray starts on the line from the eyes to the aimed point. A shown palm's forward follows
  // the head's up, and its own up points away from the eyes.
  return {.tracked = true,
          .pinching = rig.pinching,
          .pinchChangedAt = rig.pinchChangedAt,
          .pointer = {head.position + aim * kForward * rig.armLength, aim},
          .indexTip = rig.tip.value_or(rest),
          .palm = rig.palm ? Pose{*rig.palm, LookRotation(head.Up(), *rig.palm - head.position)}
                           : Pose{rest, head.rotation}};
}

void Simulator::Feed() {
  // Listeners go first so that their changes reach this frame's pose.
  OnFrame.Send();
  for (const Handedness hand : kBothHands) state.Hand(hand) = Posed(hand);
  if (gazeTarget) state.gaze = Ray{state.head.position, Normalized(*gazeTarget - state.head.position)};
  Input::Current().Apply(state);
  // Cleared once applied, so that a keystroke is not sent again next frame.
  state.typed.clear();
}

}  // namespace Corvendale::Engine
