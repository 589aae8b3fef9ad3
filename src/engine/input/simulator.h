#pragma once

#include <array>
#include <optional>

#include "core/async/signal.h"
#include "core/async/task.h"
#include "engine/input/input_state.h"

namespace Corvendale::Engine {

// A simulated user, for when there is no headset. Scripts, tests and DesktopControls pose it; while it exists it is
// the current scene's source of input, and the next frame sees each change.
//
// A hand appears when it is first used. Its ray leaves from the line between the eyes and what it aims at, and the
// gaze follows the hand that aimed last. The head is placed in the play space. All other points are given in the
// world, and from then on travel with the play space.
class Simulator {
 public:
  // From the eyes to where a ray starts.
  static constexpr float kArmMetres = 0.2F;

  Simulator();

  void PlaceHead(const Vec3& position, float yawDeg, float pitchDeg);
  void PlaceHead(const Pose& pose) { state.head = pose; }
  void LookAt(const Vec3& point);
  const Pose& HeadPose() const { return state.head; }
  // The point of the world that lies at this offset from the head.
  Vec3 FromHead(const Vec3& offset) const;

  // The hand stays on this point while the head moves.
  void PointAt(const Vec3& point, Handedness hand = Handedness::Right);
  void SetPinching(bool pinching, Handedness hand = Handedness::Right);
  // Pushes and pulls what the hand holds.
  void SetArmLength(float metres, Handedness hand = Handedness::Right);
  // Puts the index tip at a point; with nothing, back at the body.
  void Touch(const std::optional<Vec3>& point, Handedness hand = Handedness::Right);
  // Holds the palm at a point, turned to the face; with nothing, back at the body.
  void ShowPalm(const std::optional<Vec3>& point, Handedness hand = Handedness::Right);
  void HideHand(Handedness hand) { RigOf(hand) = {}; }
  // Until a hand next aims.
  void GazeAt(const Vec3& point);
  void SetAxis(Axis axis, float value);
  // As on a real keyboard.
  void Strike(Keystroke stroke) { state.typed.push_back(std::move(stroke)); }

  // Both end once the scene has seen the release.
  Task<> Pinch(float seconds, Handedness hand = Handedness::Right);
  // Pinches, sweeps the ray to a point and releases.
  Task<> Drag(Vec3 to, float seconds, Handedness hand = Handedness::Right);

  // At the start of each frame, just before the pose is read.
  Signal<> OnFrame;

 private:
  struct Rig {
    bool shown = false;
    bool pinching = false;
    double pinchChangedAt = 0;  // if known better than the frame that shows it
    float armLength = kArmMetres;
    std::optional<Vec3> aim;
    std::optional<Vec3> tip;
    std::optional<Vec3> palm;
  };

  Rig& RigOf(Handedness hand) { return rigs[static_cast<std::size_t>(hand)]; }
  Rig& Shown(Handedness hand);
  Vec3 AimOf(const Rig& rig) const { return rig.aim.value_or(state.head.position + state.head.Forward()); }
  Task<> Hold(std::optional<Vec3> sweepTo, float seconds, Handedness hand);
  HandState Posed(Handedness hand);
  void Feed();

  InputState state;
  std::array<Rig, kBothHands.size()> rigs;
  std::optional<Vec3> gazeTarget;
  Subscription frames;
};

}  // namespace Corvendale::Engine
