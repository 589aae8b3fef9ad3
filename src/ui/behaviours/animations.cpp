/*
 * Moves, scales, colours or poses an object, by time or by a given phase. The mover and the scaler
 * hand Play their own clock and finished flag, and write nothing more once it is set. The pulser
 * measures from when it was enabled; the phase configurator keeps no time.
 */
#include "ui/behaviours/animations.h"

#include "engine/scene/scene.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr float kHalfWay = 0.5F;

// Advances `elapsed` by this frame, and gives how much of the way is done.
float Play(const Curve& curve, float seconds, float& elapsed, bool& isFinished) {
  elapsed += Time::Delta();
  // A length of 0 finishes at once, before the division. The end gives 1 whatever the curve's last
  // value; 0.5 s into 2 s reads it at 0.25.
  isFinished = elapsed >= seconds;
  return isFinished ? 1 : curve.Evaluate(elapsed / seconds);
}

struct LocalTransform {
  Vec3 position;
  Quat rotation;
  Vec3 scale;
};

Object& ParentOf(const TransformPhaseConfigurator::PhasePose& pose) {
  return pose.parent ? *pose.parent : Scene::Current().Root();
}

// The pose as it is seen from `frame`, if that is another than its own parent.
LocalTransform SeenFrom(const TransformPhaseConfigurator::PhasePose& pose, const Object* frame) {
  const Object& parent = ParentOf(pose);
  if (frame == nullptr || frame == &parent) return {pose.position, Euler(pose.rotation), pose.scale};
  // Through world space and back: a scale of 1 under a parent of 2 is 0.5 in a frame of 4.
  return {frame->InverseTransformPoint(parent.TransformPoint(pose.position)),
          Inverse(frame->Rotation()) * parent.Rotation() * Euler(pose.rotation),
          pose.scale * parent.WorldScale() / frame->WorldScale()};
}

}  // namespace

void CurveMover::Update() {
  if (!IsFinished)
    Owner().SetLocalPosition(Lerp(startingPos, EndPosition, Play(MovingCurve, MovingTime, elapsed, IsFinished)));
}

void CurveScaler::OnEnabled() {
  Owner().SetLocalScale(StartScale);
  IsFinished = false;
  elapsed = 0;
}

void CurveScaler::Update() {
  if (!IsFinished)
    Owner().SetLocalScale(Lerp(StartScale, EndScale, Play(ScalingCurve, ScalingTime, elapsed, IsFinished)));
}

void ColorPulser::OnEnabled() {
  startTime = Time::Now();
  Driven() = StartColor;
}

void ColorPulser::Update() {
  if (PulseCurve.EndTime() <= 0) return;
  Driven() = Lerp(StartColor, EndColor,
                  PulseCurve.Evaluate(static_cast<float>(Time::Now() - startTime) / PulseCurve.EndTime()));
}

void TransformPhaseConfigurator::UpdateFromPhase(float phase) {
  Object* frame = nullptr;
  if (switchParent && &ParentOf(phaseZero) != &ParentOf(phaseOne)) {
    // Both poses are read in this one frame, so that they blend in the same space: the first's
    // parent at 0.4, the second's from 0.5.
    frame = &ParentOf(phase < kHalfWay ? phaseZero : phaseOne);
    if (Owner().Parent() != frame) Owner().SetParent(*frame);
  }
  const bool isBetween = phase > 0 && phase < 1;
  // A phase outside 0..1 is held at the nearer pose: 1.2 takes phaseOne for both ends, with
  // nothing to ease.
  const LocalTransform from = SeenFrom(phase >= 1 ? phaseOne : phaseZero, frame);
  const LocalTransform to = isBetween ? SeenFrom(phaseOne, frame) : from;
  const float eased = isBetween ? Eased(easeType, phase) : 0;
  if (configurePosition) Owner().SetLocalPosition(LerpUnclamped(from.position, to.position, eased));
  if (configureRotation) Owner().SetLocalRotation(glm::normalize(glm::slerp(from.rotation, to.rotation, eased)));
  if (configureScale) Owner().SetLocalScale(LerpUnclamped(from.scale, to.scale, eased));
}

}  // namespace Corvendale::Ui
