/*
 * Answers from Input's pointers whether a hand is on an object or presses it, keeps Input's list
 * of enabled interactables, and carries grabbed objects. Grabbable subscribes to its own pointer
 * signals, and `holder` keeps the second hand out from Grab until Release.
 */
#include "engine/input/interactable.h"

#include <algorithm>

#include "engine/input/input.h"

namespace Corvendale::Engine {

// A pinch dragged off the object keeps `target` but loses `hit`, so the object is then pressed yet
// not focused.
bool Interactable::IsFocused() const {
  return std::ranges::any_of(kBothHands, [this](Handedness hand) {
    const Pointer& pointer = Input::Current().PointerOf(hand);
    return pointer.target == this && pointer.hit;
  });
}

bool Interactable::IsPressed() const {
  return std::ranges::any_of(kBothHands, [this](Handedness hand) {
    const Pointer& pointer = Input::Current().PointerOf(hand);
    return pointer.target == this && pointer.isDown;
  });
}

Collider* Interactable::Surface() {
  if (!IsActiveAndEnabled()) return nullptr;
  if (!collider) collider = Owner().Get<Collider>();
  return collider && collider->IsActiveAndEnabled() ? collider.Get() : nullptr;
}

void Interactable::OnEnabled() { Input::Current().interactables.push_back(this); }

void Interactable::OnDisabled() { std::erase(Input::Current().interactables, this); }

Grabbable::Grabbable() {
  subscriptions += OnPointerDown.Subscribe([this](const Pointer& pointer) { Grab(pointer); });
  subscriptions += OnPointerDragged.Subscribe([this](const Pointer& pointer) { Carry(pointer); });
  subscriptions += OnPointerUp.Subscribe([this](const Pointer& pointer) { Release(pointer); });
}

void Grabbable::Grab(const Pointer& pointer) {
  if (holder) return;
  holder = pointer.hand;
  const Quat toHand = Inverse(Turn(pointer));
  // An object at x = 2 gripped by a point at x = 1.5 keeps 0.5, so Carry puts it at 3.5 once the
  // point is at 3.
  grip = {toHand * (Moved().Position() - pointer.point), toHand * Moved().Rotation()};
  OnGrabbed.Send();
}

void Grabbable::Carry(const Pointer& pointer) {
  if (holder != pointer.hand) return;
  Moved().SetPosition(pointer.point + Turn(pointer) * grip.position);
  if (turnsWithHand) Moved().SetRotation(Turn(pointer) * grip.rotation);
}

void Grabbable::Release(const Pointer& pointer) {
  if (holder != pointer.hand) return;
  holder.reset();
  OnReleased.Send();
}

}  // namespace Corvendale::Engine
