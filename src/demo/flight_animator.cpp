/*
 * Moves the object through the pose that FlightAt gives for a running time, and leans the body to
 * suit the motion. Update advances that time while flying, and each clip frame pulls it towards
 * the clip's own seconds, so that the two clocks stay together. Pose derives position, heading,
 * velocity and lean from the time alone.
 */
#include "demo/flight_animator.h"

#include <cmath>

#include "demo/demo_flight.h"

namespace Corvendale::Demo {

using namespace Engine;

namespace {

constexpr float kProbeSeconds = 0.4F;  // each way, for velocity and acceleration
constexpr float kGravity = 9.81F;
constexpr float kDragPerSecond = 0.25F;
constexpr float kLongestGlideSeconds = 1;  // a greater gap to the clip is jumped
constexpr float kGlideShare = 0.05F;       // of the gap, at each frame of the clip

}  // namespace

void FlightAnimator::Stop() {
  flying = false;
  seconds = 0;
  if (IsActiveAndEnabled()) Pose();
}

void FlightAnimator::KeepInStepWith(Signal<double>& clipFrames) {
  frames = clipFrames.Subscribe([this](double clipSeconds) { DrawTowards(clipSeconds); });
}

void FlightAnimator::DrawTowards(double clipSeconds) {
  if (!flying || !IsActiveAndEnabled()) return;
  // The remainder is the shortest way round the loop: in a flight of 60 seconds, clip second 1
  // against 59 gives 2, not -58.
  const float gap = std::remainder(static_cast<float>(clipSeconds) - seconds, kFlightSeconds);
  seconds += std::abs(gap) > kLongestGlideSeconds ? gap : gap * kGlideShare;
}

void FlightAnimator::Update() {
  if (flying) seconds = Repeat(seconds + Time::Delta(), kFlightSeconds);
  Pose();
}

void FlightAnimator::OnDisabled() {
  seconds = 0;
  velocity = kZero;
  if (body) body->SetLocalRotation(kIdentity);
}

void FlightAnimator::Pose() {
  const FlightPose now = FlightAt(seconds);
  Owner().SetLocalPosition(now.position);
  Owner().SetLocalRotation(Euler(0, now.headingDeg, 0));

  const Vec3 before = now.position - FlightAt(seconds - kProbeSeconds).position;
  const Vec3 after = FlightAt(seconds + kProbeSeconds).position - now.position;
  velocity = (before + after) / (2 * kProbeSeconds);
  // The rotors must supply the acceleration and also cancel drag and gravity. At rest only gravity
  // is left, so the thrust points straight up and the body stays level.
  const Vec3 thrust = (after - before) / (kProbeSeconds * kProbeSeconds) + velocity * kDragPerSecond + kUp * kGravity;
  if (body) body->SetLocalRotation(FromToRotation(kUp, Inverse(Owner().LocalRotation()) * thrust));
}

}  // namespace Corvendale::Demo
