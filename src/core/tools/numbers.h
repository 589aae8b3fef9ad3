#pragma once

#include <cmath>
#include <concepts>
#include <numbers>

namespace Corvendale {

inline constexpr double kOneBillionth = 1e-9;
inline constexpr float kOneMillionth = 1e-6F;
inline constexpr double kHalfTurnDegrees = 180;
inline constexpr double kFullTurnDegrees = 360;

// Whether the two differ by strictly less than `eps`. Never true of a NaN.
inline bool EqEps(double a, double b, double eps = kOneBillionth) { return std::abs(a - b) < eps; }
inline bool EqEps(float a, float b, double eps = kOneMillionth) { return std::abs(a - b) < eps; }

template <std::floating_point T>
T NaNToZero(T value) {
  return std::isnan(value) ? 0 : value;
}

constexpr double DegToRad(double degrees) { return degrees * (std::numbers::pi / kHalfTurnDegrees); }
constexpr double RadToDeg(double radians) { return radians * (kHalfTurnDegrees / std::numbers::pi); }

// Between -180..180 and 0..360. These shift by one turn at most.
constexpr double DegToDeg360(double degrees) { return degrees < 0 ? degrees + kFullTurnDegrees : degrees; }
constexpr double Deg360ToDeg(double degrees) {
  return degrees > kHalfTurnDegrees ? degrees - kFullTurnDegrees : degrees;
}
constexpr double RadToDeg360(double radians) { return DegToDeg360(RadToDeg(radians)); }

}  // namespace Corvendale
