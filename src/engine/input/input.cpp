#include "engine/input/input.h"

#include <utility>

#include "core/logging/logger.h"
#include "engine/render/render_node.h"
#include "engine/scene/scene.h"

namespace Corvendale::Engine {

namespace {

const Logger kLog("Input");

constexpr float kFreeRayMetres = 1;
// How many candidates ahead of the one being cast against a pick asks for their fields, their colliders and the
// colliders' objects.
constexpr std::size_t kFieldsAhead = 8;
constexpr std::size_t kCollidersAhead = 4;
constexpr std::size_t kObjectsAhead = 2;
// A touch ends further out than it starts, so a trembling finger touches once.
constexpr float kTouchStartMetres = 0.005F;
constexpr float kTouchEndMetres = 0.02F;

template <class... Args>
void Raise(const Signal<const Args&...>& signal, const Args&... args) {
  signal.SendGuarded([](const std::exception_ptr& failure) { kLog.Error(failure, "Input handler failed!"); }, args...);
}

template <class... Args>
void Raise(const Ref<Interactable>& target, Signal<const Args&...> Interactable::*signal, const Args&... args) {
  if (target) Raise(*target.*signal, args...);
}

bool IsTouched(Interactable& interactable, const HandState& hand, float reach) {
  const Collider* surface = hand.tracked ? interactable.Surface() : nullptr;
  return surface != nullptr && surface->IsWithin(reach, hand.indexTip) && IsShown(interactable.Owner());
}

void MoveIntoWorld(InputState& state, const Object& space) {
  const auto move = [&space](Pose& pose) {
    pose = {space.TransformPoint(pose.position), space.Rotation() * pose.rotation};
  };
  move(state.head);
  for (HandState& hand : state.hands) {
    move(hand.pointer);
    move(hand.palm);
    hand.indexTip = space.TransformPoint(hand.indexTip);
  }
  if (state.gaze) {
    state.gaze = Ray{space.TransformPoint(state.gaze->origin), space.TransformDirection(state.gaze->direction)};
  }
}

// Keeps the moment that the source gives for a change of pinch if it is plausible, else the frame's.
void StampPinch(HandState& now, const HandState& before) {
  const bool isKnown = now.pinchChangedAt > before.pinchChangedAt && now.pinchChangedAt <= Time::Now();
  if (now.pinching == before.pinching) {
    now.pinchChangedAt = before.pinchChangedAt;
  } else if (!isKnown) {
    now.pinchChangedAt = Time::Now();
  }
}

}  // namespace

Input& Input::Current() { return Scene::Current().System<Input>(); }

void Input::Apply(const InputState& next) {
  const auto before = state.hands;
  state = next;
  for (std::size_t side = 0; side < before.size(); ++side) StampPinch(state.hands[side], before[side]);
  Head().SetLocalPosition(state.head.position);
  Head().SetLocalRotation(state.head.rotation);
  MoveIntoWorld(state, PlaySpace());
  for (const Handedness side : kBothHands) {
    TrackedHand& hand = hands[static_cast<std::size_t>(side)];
    hand.pointer.hand = side;
    RoutePointer(hand);
    RouteTouch(hand);
    MoveJoints(hand);
  }
  RouteGaze();
  for (const Keystroke& stroke : state.typed) Raise(OnKeystroke, stroke);
}

Object& Input::Joint(Handedness side, HandJoint joint) {
  TrackedHand& hand = hands[static_cast<std::size_t>(side)];
  Ref<Object>& object = hand.joints[static_cast<std::size_t>(joint)];
  if (!object) {
    // It rides with the user, as the head does: a view that carries the user on after the hands were read takes the
    // hand along.
    object = PlaySpace().AddChild("Hand joint");
    MoveJoints(hand);
  }
  return *object;
}

void Input::MoveJoints(const TrackedHand& hand) const {
  const HandState& now = hand.pointer.state;
  if (!now.tracked) return;
  const std::array poses{now.pointer, Pose{now.indexTip, now.palm.rotation}, now.palm};
  for (std::size_t i = 0; i < poses.size(); ++i) {
    if (hand.joints[i]) hand.joints[i]->SetWorldPose(poses[i]);
  }
}

Input::Found Input::Pick(const Ray& ray, Sense sense) const {
  Found found;
  // Each candidate's memory is asked for a few candidates ahead, in the order that it is read: its own fields, then
  // its collider, then the collider's object. So the fetches overlap instead of waiting in turn.
  const std::size_t count = interactables.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kFieldsAhead < count) interactables[i + kFieldsAhead]->PrefetchFields();
    if (i + kCollidersAhead < count) interactables[i + kCollidersAhead]->collider.Prefetch();
    if (i + kObjectsAhead < count) {
      if (const Collider* collider = interactables[i + kObjectsAhead]->collider.Get()) {
        collider->Owner().PrefetchTransform();
      }
    }
    Interactable* candidate = interactables[i];
    Collider* surface = sense == Sense::Gaze || candidate->takesPointer ? candidate->Surface() : nullptr;
    if (surface == nullptr) continue;
    const auto hit = surface->Cast(ray, 0, found.hit ? found.hit->distance : kUnlimited);
    // The gaze also finds what is faded out, since looking is what fades some things in.
    if (hit && (sense == Sense::Gaze || IsShown(candidate->Owner()))) found = {candidate, hit};
  }
  return found;
}

void Input::RoutePointer(TrackedHand& hand) {
  Pointer& pointer = hand.pointer;
  const HandState& now = state.Hand(pointer.hand);
  const bool wasPinching = pointer.state.pinching;
  // A lost hand lets go where it was last seen.
  if (now.tracked) pointer.state = now;
  pointer.state.tracked = now.tracked;
  const Found found = now.tracked ? Pick(now.PointerRay(), Sense::Pointer) : Found();
  if (pointer.isDown) return Hold(hand, found);

  const Ref<Interactable> before = std::exchange(pointer.target, found.target);
  pointer.hit = found.hit;
  hand.rayLength = found.hit ? found.hit->distance : kFreeRayMetres;
  pointer.point = pointer.state.PointerRay().At(hand.rayLength);
  if (before != found.target) {
    Raise(before, &Interactable::OnFocusExit, pointer);
    Raise(pointer.target, &Interactable::OnFocusEnter, pointer);
  }

  if (!now.tracked || !now.pinching || wasPinching) return;
  pointer.isDown = true;
  Raise(OnPointerDown, pointer);
  Raise(pointer.target, &Interactable::OnPointerDown, pointer);
}

void Input::Hold(TrackedHand& hand, const Found& found) {
  Pointer& pointer = hand.pointer;
  pointer.hit = found.target == pointer.target ? found.hit : std::nullopt;
  pointer.point = pointer.state.PointerRay().At(hand.rayLength);
  const bool targetIsGone = pointer.target && pointer.target->Surface() == nullptr;
  if (pointer.state.tracked && pointer.state.pinching && !targetIsGone) {
    Raise(OnPointerDragged, pointer);
    Raise(pointer.target, &Interactable::OnPointerDragged, pointer);
    return;
  }
  pointer.isDown = false;
  Raise(OnPointerUp, pointer);
  Raise(pointer.target, &Interactable::OnPointerUp, pointer);
  if (pointer.hit) Raise(pointer.target, &Interactable::OnPointerClicked, pointer);
}

void Input::RouteTouch(TrackedHand& hand) {
  const HandState& now = hand.pointer.state;
  if (hand.touched && IsTouched(*hand.touched, now, kTouchEndMetres)) return;
  Raise(std::exchange(hand.touched, nullptr), &Interactable::OnTouchEnded, hand.pointer);
  // A hand that is not seen touches nothing.
  if (!now.tracked) return;

  // Of several the nearest wins; a surface that nobody wants touched, such as a panel behind its buttons, never does.
  float reach = kTouchStartMetres;
  for (Interactable* candidate : interactables) {
    if (candidate->OnTouchStarted.Empty() || !IsTouched(*candidate, now, reach)) continue;
    reach = Distance(candidate->collider->ClosestPoint(now.indexTip), now.indexTip);
    hand.touched = candidate;
  }
  Raise(hand.touched, &Interactable::OnTouchStarted, hand.pointer);
}

void Input::RouteGaze() {
  const Found found = Pick(GazeRay(), Sense::Gaze);
  gazeHit = found.hit;
  if (found.target == gazed) return;
  Raise(std::exchange(gazed, found.target), &Interactable::OnGazeExit);
  Raise(gazed, &Interactable::OnGazeEnter);
}

}  // namespace Corvendale::Engine
