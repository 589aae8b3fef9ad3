#include "engine/animation/easing.h"

#include <array>
#include <cmath>
#include <numbers>

namespace Corvendale::Engine {
namespace {

constexpr float kHalfTurn = std::numbers::pi_v<float>;

template <int Exponent>
float Power(float t) {
  return static_cast<float>(std::pow(t, Exponent));
}

float Sine(float t) { return 1 - std::cos(t * kHalfTurn / 2); }
float Expo(float t) { return std::exp2(10 * (t - 1)); }
float Circ(float t) { return 1 - std::sqrt(1 - t * t); }

float Elastic(float t) {
  constexpr float kPeriod = 0.3f;
  return Expo(t) * std::cos((t - 1) * 2 * kHalfTurn / kPeriod);
}

float Back(float t) {
  constexpr float kOvershoot = 1.70158f;  // dips by a tenth
  return t * t * ((kOvershoot + 1) * t - kOvershoot);
}

// Four parabolas, each half as wide as the one before, counted back from the end.
float Bounce(float t) {
  struct Arc {
    float end, middle, height;
  };
  constexpr std::array<Arc, 4> kArcs{{{1, 0, 1}, {2, 1.5f, 0.25f}, {2.5f, 2.25f, 0.0625f}, {2.75f, 2.625f, 0.015625f}}};
  const float x = (1 - t) * kArcs.back().end;
  for (const Arc& arc : kArcs) {
    if (x < arc.end) return arc.height - (x - arc.middle) * (x - arc.middle);
  }
  return 0;
}

// The ease-in curve of each family, in the order of Ease; the other two of a family are its mirror images.
constexpr std::array kFamilies{Sine, Power<2>, Power<3>, Power<4>, Power<5>, Expo,
                               Circ, Elastic,  Back,     Bounce,   Power<2>};
enum Variant { In, Out, InOut, VariantCount };

}  // namespace

float Eased(Ease ease, float phase) {
  if (!(phase > 0)) return 0;
  if (phase >= 1) return 1;
  if (ease == Ease::Linear || ease == Ease::Flash) return phase;
  const int index = static_cast<int>(ease) - static_cast<int>(Ease::InSine);
  const auto easeIn = kFamilies.at(index / VariantCount);
  switch (index % VariantCount) {
    case In:
      return easeIn(phase);
    case Out:
      return 1 - easeIn(1 - phase);
    default:
      return phase < 0.5f ? easeIn(2 * phase) / 2 : 1 - easeIn(2 - 2 * phase) / 2;
  }
}

}  // namespace Corvendale::Engine
