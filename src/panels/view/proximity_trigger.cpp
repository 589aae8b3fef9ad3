/*
 * Measures in each late update how near the index tips and palms have come to the button, and
 * clicks it once one has stayed close for the dwell time. Both hands share one Approach, with its
 * trails, timers and click flag, so a second hand cannot click again while the first stays. The
 * Approach starts afresh when the component is enabled, or after the hands have been well away for
 * the rearm time.
 */
#include "panels/view/proximity_trigger.h"

#include <algorithm>
#include <limits>

#include "engine/input/input.h"
#include "engine/scene/scene.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

constexpr float kFarAway = std::numeric_limits<float>::infinity();

Vec3 ClosestOnSegment(const Vec3& from, const Vec3& to, const Vec3& point) {
  const Vec3 along = to - from;
  const float lengthSquared = Dot(along, along);
  // A joint that has not moved gives a segment without length, and the division below would be
  // zero by zero.
  if (lengthSquared <= std::numeric_limits<float>::denorm_min()) return to;
  return from + along * std::clamp(Dot(point - from, along) / lengthSquared, 0.0F, 1.0F);
}

}  // namespace

void ButtonProximityTrigger::OnCreated() {
  if (!interactable) interactable = Owner().Get<Button>();
  if (!activationCollider) activationCollider = Owner().Get<Collider>();
}

void ButtonProximityTrigger::LateUpdate() {
  if (!interactable || !interactable->IsSelectable()) return;
  const float distance = std::min(useLeftHand ? TrackHand(Handedness::Left) : kFarAway,
                                  useRightHand ? TrackHand(Handedness::Right) : kFarAway);
  if (distance <= activationRadius) return Dwell();
  // With the defaults a hand enters at 0.025 m but counts as gone only beyond 0.0375 m, for 0.2 s
  // without a break, so trembling at the edge does not rearm the button.
  if (distance <= activationRadius * rearmRadiusMultiplier || !approach.isHandInside) {
    approach.outsideTimer = 0;
    return;
  }
  approach.outsideTimer += Time::Delta();
  if (approach.outsideTimer >= rearmTimeSeconds) approach = {};
}

float ButtonProximityTrigger::TrackHand(Handedness hand) {
  const HandState& state = Input::Current().Hand(hand);
  HandTrail& trail = approach.trails.at(static_cast<std::size_t>(hand));
  if (state.tracked)
    return std::min(TrackJoint(state.indexTip, trail.indexTip), TrackJoint(state.palm.position, trail.palm));
  // Forgotten, so that a hand found again elsewhere does not sweep a line from where it was lost.
  trail = {};
  return kFarAway;
}

float ButtonProximityTrigger::TrackJoint(const Vec3& position, std::optional<Vec3>& last) const {
  const Vec3 reference = activationCollider ? activationCollider->ClosestPoint(position) : Owner().Position();
  // The last point is carried along with the play space, so a moving view does not pass for a
  // moving hand. Without a last point the segment shrinks to the present position.
  const Vec3 from = last ? PlaySpace().TransformPoint(*last) : position;
  last = PlaySpace().InverseTransformPoint(position);
  return Length(ClosestOnSegment(from, position, reference) - reference);
}

void ButtonProximityTrigger::Dwell() {
  approach.outsideTimer = 0;
  // The first frame inside counts as zero; each later one adds its time.
  approach.dwellTimer = std::exchange(approach.isHandInside, true) ? approach.dwellTimer + Time::Delta() : 0;
  if (approach.hasTriggered || approach.dwellTimer < dwellTimeSeconds) return;
  approach.hasTriggered = true;
  interactable->Click();
}

}  // namespace Corvendale::Panels
