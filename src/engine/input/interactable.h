#pragma once

#include <optional>

#include "core/async/signal.h"
#include "engine/input/input_state.h"
#include "engine/physics/collider.h"

namespace Corvendale::Engine {

class Interactable;

// A hand as those see it that it points at, holds or touches.
struct Pointer {
  Handedness hand = Handedness::Right;
  HandState state;
  // What the ray is on; during a pinch, what it was on when the pinch began.
  Ref<Interactable> target;
  // Where the ray meets the target now, if it does and nothing lies before it.
  std::optional<Hit> hit;
  // The end of the ray. During a pinch the ray keeps its length, so this is the point to drag things by.
  Vec3 point;
  bool isDown = false;

  const Vec3& Position() const { return state.pointer.position; }
};

// Makes its object answer to hands and gaze, and hide what lies behind it from them. Colliders without one are
// invisible to both. An object has one at most: subscribe to `GetOrAdd<Interactable>()`.
//
// Whatever began is ended, also when the hand is lost or the object deactivated.
class Interactable : public Component {
 public:
  Ref<Collider> collider;    // the object's first, unless set
  bool takesPointer = true;  // false: rays pass through, and only gaze and touch count

  Signal<const Pointer&> OnFocusEnter;
  Signal<const Pointer&> OnFocusExit;
  Signal<const Pointer&> OnPointerDown;
  Signal<const Pointer&> OnPointerDragged;  // every frame between down and up
  Signal<const Pointer&> OnPointerUp;
  Signal<const Pointer&> OnPointerClicked;  // after an up with the ray still on the object
  Signal<const Pointer&> OnTouchStarted;    // by the index tip
  Signal<const Pointer&> OnTouchEnded;
  Signal<> OnGazeEnter;
  Signal<> OnGazeExit;

  // By either hand.
  bool IsFocused() const;
  bool IsPressed() const;
  // The collider if the user can reach it now; else null.
  Collider* Surface();
  // Asks for the fields that Surface reads first, ahead of a use that would otherwise wait on them.
  void PrefetchFields() const {
    __builtin_prefetch(static_cast<const void*>(this));
    __builtin_prefetch(static_cast<const void*>(&collider));
  }

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
};

// Lets one hand at a time pinch an object and carry it.
class Grabbable : public Interactable {
 public:
  Grabbable();

  Ref<Object> moved;  // this object, unless set
  bool turnsWithHand = false;

  Signal<> OnGrabbed;
  Signal<> OnReleased;

  bool IsGrabbed() const { return holder.has_value(); }

 private:
  Object& Moved() const { return moved ? *moved : Owner(); }
  Quat Turn(const Pointer& pointer) const { return turnsWithHand ? pointer.state.pointer.rotation : kIdentity; }
  void Grab(const Pointer& pointer);
  void Carry(const Pointer& pointer);
  void Release(const Pointer& pointer);

  std::optional<Handedness> holder;
  Pose grip;  // the moved object as seen from the end of the ray
  Subscriptions subscriptions;
};

}  // namespace Corvendale::Engine
