#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/async/signal.h"
#include "engine/input/input_state.h"
#include "engine/input/interactable.h"

namespace Corvendale::Engine {

enum class HandJoint { Pointer, IndexTip, Palm };

// The scene's view of the user. It moves the head, and tells interactables what hands and gaze do to them.
class Input {
 public:
  static Input& Current();

  // For the source of input, once a frame in Phase::Input. `next` is in the play space, State() in the world.
  void Apply(const InputState& next);

  const InputState& State() const { return state; }
  const HandState& Hand(Handedness hand) const { return state.Hand(hand); }
  const Pointer& PointerOf(Handedness hand) const { return hands[static_cast<std::size_t>(hand)].pointer; }
  // An object that follows the joint, and stays where it was while the hand is not tracked.
  Object& Joint(Handedness hand, HandJoint joint);
  float AxisValue(Axis axis) const { return state.axes[static_cast<std::size_t>(axis)]; }
  Ray GazeRay() const { return state.gaze.value_or(Ray{state.head.position, state.head.Forward()}); }
  // Of this frame alone: empty as soon as the gaze has left every interactable.
  const std::optional<Hit>& GazeHit() const { return gazeHit; }

  // For every pinch, wherever it points, before its target is told.
  Signal<const Pointer&> OnPointerDown;
  Signal<const Pointer&> OnPointerDragged;
  Signal<const Pointer&> OnPointerUp;
  // The real keyboard. While anyone listens, its keys type and do not steer.
  Signal<const Keystroke&> OnKeystroke;

 private:
  friend class Interactable;

  struct TrackedHand {
    Pointer pointer;
    float rayLength = 0;
    Ref<Interactable> touched;
    std::array<Ref<Object>, 3> joints;  // by HandJoint, made on demand
  };
  struct Found {
    Ref<Interactable> target;
    std::optional<Hit> hit;
  };
  enum class Sense { Pointer, Gaze };

  Found Pick(const Ray& ray, Sense sense) const;
  void MoveJoints(const TrackedHand& hand) const;
  void RoutePointer(TrackedHand& hand);
  void Hold(TrackedHand& hand, const Found& found);
  void RouteTouch(TrackedHand& hand);
  void RouteGaze();

  InputState state;
  std::array<TrackedHand, kBothHands.size()> hands;
  Ref<Interactable> gazed;
  std::optional<Hit> gazeHit;
  std::vector<Interactable*> interactables;  // the enabled ones
};

}  // namespace Corvendale::Engine
