/*
 * Evaluates keyframed curves and colour gradients. Both keep their points sorted, search for the
 * first point past the input, blend it with the one before, and hold the end values outside the
 * range. A repeating curve first folds the time into its range.
 */
#include "engine/animation/curve.h"

#include <algorithm>

#include "engine/math/scalar.h"

namespace Corvendale::Engine {
namespace {

// Needs to.time > from.time, which the search in Evaluate ensures. From 0 to 10 over 2 seconds,
// flat tangents give 1.5625 after half a second; tangents of 5 add 0.9375, which makes the
// straight line's 2.5.
float Between(const Keyframe& from, const Keyframe& to, float time) {
  const float span = to.time - from.time;
  const float t = (time - from.time) / span;
  const float rest = 1 - t;
  return from.value + (to.value - from.value) * t * t * (3 - 2 * t) +
         span * t * rest * (from.outTangent * rest - to.inTangent * t);
}

}  // namespace

Curve::Curve(std::initializer_list<Keyframe> keys, Wrap wrap) : wrap(wrap) {
  for (const Keyframe& key : keys) AddKey(key);
}

Curve Curve::Linear(std::initializer_list<Keyframe> points, Wrap wrap) {
  Curve curve(points, wrap);
  for (std::size_t i = 1; i < curve.keys.size(); ++i) {
    Keyframe& from = curve.keys[i - 1];
    Keyframe& to = curve.keys[i];
    // Points at the same time make a jump, so they get no slope and no division by zero.
    if (to.time > from.time) from.outTangent = to.inTangent = (to.value - from.value) / (to.time - from.time);
  }
  return curve;
}

void Curve::AddKey(const Keyframe& key) {
  // A key goes after those of equal time, so at that time the one added last counts.
  keys.insert(std::ranges::upper_bound(keys, key.time, {}, &Keyframe::time), key);
}

float Curve::Evaluate(float time) const {
  if (keys.empty()) return 0;
  const float start = keys.front().time;
  const float length = EndTime() - start;
  // A single key, or keys all at one time, leave no length to fold into.
  if (length > 0 && wrap == Wrap::Loop) time = start + Repeat(time - start, length);
  if (length > 0 && wrap == Wrap::PingPong) time = start + PingPong(time - start, length);

  const auto next = std::ranges::upper_bound(keys, time, {}, &Keyframe::time);
  if (next == keys.begin()) return keys.front().value;
  if (next == keys.end()) return keys.back().value;
  return Between(next[-1], *next, time);
}

Gradient::Gradient(std::initializer_list<Stop> stops) : stops(stops) {
  // A stable sort keeps stops at one position in the given order, which makes a hard edge between
  // their colours.
  std::ranges::stable_sort(this->stops, {}, &Stop::position);
}

Color Gradient::Evaluate(float position) const {
  if (stops.empty()) return kWhite;
  const auto next = std::ranges::upper_bound(stops, position, {}, &Stop::position);
  if (next == stops.begin()) return stops.front().color;
  if (next == stops.end()) return stops.back().color;
  return Lerp(next[-1].color, next->color, InverseLerp(next[-1].position, next->position, position));
}

}  // namespace Corvendale::Engine
