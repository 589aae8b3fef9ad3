/*
 * Places objects by the user's head and hands. While it is solving, a Solver passes the tracked
 * pose to its subclass, keeps the answer as its goal and moves its object a share of the way
 * there. PalmUpConstraint chooses its hand in Update, and its Solve builds on that choice.
 */
#include "engine/widgets/solvers.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/scene/scene.h"

namespace Corvendale::Engine {

void Solver::LateUpdate() {
  if (!solving) return;
  Pose trackedPose = (tracked ? *tracked : Head()).WorldPose();
  trackedPose.rotation *= Euler(additionalRotation);
  goal = Solve(trackedPose);
  if (computeOnly) return;

  const Pose now = Owner().WorldPose();
  const float step = smoothing ? Time::EasedShare(smoothSeconds) : 1;
  Owner().SetWorldPose({Lerp(now.position, goal.position, step), Slerp(now.rotation, goal.rotation, step)});
}

Pose RadialView::Solve(const Pose& trackedPose) {
  const bool level = fixedVerticalPosition.has_value();
  const Vec3 ahead = level ? Euler(0, Heading(trackedPose.Forward()), 0) * kForward : trackedPose.Forward();
  Vec3 offset = Owner().Position() - trackedPose.position;
  if (level) offset.y = 0;

  // std::clamp needs an upper bound no lower than the lower one: a minimum of 0.6 with a maximum
  // of 0.3 gives 0.6.
  const float distance = std::clamp(Length(offset), minDistance, std::max(minDistance, maxDistance));
  const Vec3 sideways = Normalized(Cross(ahead, offset));
  const Vec3 axis = sideways == kZero ? kUp : sideways;
  // Turning from `ahead` towards the old offset keeps the panel on its side: with the default
  // limits, one 1.2 m off at 50 degrees comes to 0.9 m at 30.
  offset = AngleAxis(std::min(Angle(ahead, offset), maxViewDegrees), axis) * ahead * distance;
  if (level) offset.y = *fixedVerticalPosition;
  return {trackedPose.position + offset, LookRotation(offset)};
}

bool PalmUpConstraint::FacesUser(Handedness hand) const {
  const HandState& state = Input::Current().Hand(hand);
  return state.tracked && Angle(state.palm.Up(), state.palm.position - Head().Position()) <= facingDegrees;
}

// The active hand is let go before another is taken, so a change of hands within one frame sends
// OnDeactivated, then OnActivated. While the active hand still faces the user, the other cannot
// take over.
void PalmUpConstraint::Update() {
  const bool anyTracked = std::ranges::any_of(Input::Current().State().hands, &HandState::tracked);
  if (activeHand && !FacesUser(*activeHand)) {
    activeHand.reset();
    OnDeactivated.Send();
  }
  if (std::exchange(anyHandTracked, anyTracked) != anyTracked) (anyTracked ? OnHandDetected : OnHandLost).Send();
  for (const Handedness hand : kBothHands) {
    if (activeHand || !FacesUser(hand)) continue;
    activeHand = hand;
    OnActivated.Send();
  }
}

Pose PalmUpConstraint::Solve(const Pose& trackedPose) {
  if (!activeHand) return Owner().WorldPose();
  const float side = activeHand == Handedness::Left ? sideOffset : -sideOffset;
  const Vec3 position = Input::Current().Hand(*activeHand).palm.position + trackedPose.Right() * side;
  return {position, LookRotation(position - trackedPose.position)};
}

std::optional<Quat> FrontTurn(const Vec3& position, const Vec3& eye, bool keepUpright) {
  const Vec3 away = position - eye;
  const Vec3 direction = keepUpright ? WithY(away, 0) : away;
  // With keepUpright this also happens straight above or below the eye, where no heading is left.
  if (Approximately(direction, kZero)) return std::nullopt;
  return LookRotation(direction);
}

void TurnFrontTo(Object& object, const Vec3& position, const Vec3& eye, bool keepUpright) {
  if (const std::optional<Quat> turn = FrontTurn(position, eye, keepUpright)) object.SetRotation(*turn);
}

void Billboard::BeforeRender() { TurnFrontTo(Owner(), Owner().Position(), Head().Position(), keepUpright); }

}  // namespace Corvendale::Engine
