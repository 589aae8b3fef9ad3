#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "engine/math/color.h"

namespace Corvendale::Engine {

// A point of a curve, with the slopes at which the curve arrives and leaves.
struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

// How a curve goes on beyond its first and last key.
enum class Wrap { Clamp, Loop, PingPong };

// A cubic Hermite spline through keyframes. Without keys it is 0 everywhere.
class Curve {
 public:
  Curve() = default;
  Curve(std::initializer_list<Keyframe> keys, Wrap wrap = Wrap::Clamp);

  static Curve Constant(float value) { return Curve({Keyframe{0, value}}); }
  // Straight lines through the points: `Curve::Linear({{0, 1}, {100, 8}})`.
  static Curve Linear(std::initializer_list<Keyframe> points, Wrap wrap = Wrap::Clamp);

  float Evaluate(float time) const;
  // In order of time.
  std::span<const Keyframe> Keys() const { return keys; }
  // The time of the last key.
  float EndTime() const { return keys.empty() ? 0 : keys.back().time; }
  void AddKey(const Keyframe& key);

 private:
  std::vector<Keyframe> keys;
  Wrap wrap = Wrap::Clamp;
};

// Colours that blend from stop to stop: `Gradient{{0, amber}, {1, red}}`. Without stops it is white.
class Gradient {
 public:
  struct Stop {
    float position = 0;
    Color color;
  };

  Gradient() = default;
  Gradient(std::initializer_list<Stop> stops);

  Color Evaluate(float position) const;

 private:
  std::vector<Stop> stops;
};

}  // namespace Corvendale::Engine
