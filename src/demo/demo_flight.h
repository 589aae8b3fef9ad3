#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// The demo drone's round trip over the demo town. The generator of the demo clip includes this file too, and films
// the same flight.
namespace Corvendale::Demo {

inline constexpr std::string_view kClipAsset = "demo/flight.mp4";
inline constexpr float kCameraPitchDeg = -15;
inline constexpr float kCameraFieldOfViewDeg = 50;  // from bottom to top

// Where the drone is at one moment of the flight.
struct FlightPose {
  float seconds = 0;
  glm::vec3 position{};  // metres east of, above and north of the take-off point
  float headingDeg = 0;
};

// The pilot stands this far south of the take-off point, and from there sees the whole flight without turning.
inline constexpr float kPilotDistanceMetres = 10;

// It ends as it begins, so that it can loop. It leaves to the right, clear of the messages that the start brings.
inline constexpr std::array<FlightPose, 15> kFlightKeys{{
    {0, {0, 0, 0}, 0},
    {1, {0, 0, 0}, 0},
    {3.5F, {0.6F, 2.2F, 1}, 2},
    {8, {2.5F, 6, 14}, 6},
    {14, {8, 17, 52}, 8},
    {21, {17, 36, 105}, -4},
    {27, {16, 48, 148}, -50},
    {33, {-12, 52, 158}, -110},
    {39, {-32, 42, 126}, -170},
    {45, {-18, 27, 80}, -200},
    {51, {-4, 13, 35}, -220},
    {56, {0, 4.6F, 7}, -278},
    {60, {0, 1.6F, 0.3F}, -340},
    {63, {0, 0, 0}, -360},
    {64, {0, 0, 0}, -360},
}};
inline constexpr float kFlightSeconds = kFlightKeys.back().seconds;

// A smooth curve through the keys, at rest wherever one lies on the ground. Any time outside the flight wraps around.
inline FlightPose FlightAt(float seconds) {
  seconds -= kFlightSeconds * std::floor(seconds / kFlightSeconds);
  const auto value = [](const FlightPose* key) { return glm::vec4(key->position, key->headingDeg); };
  const auto slope = [&](const FlightPose* key) {
    return key->position.y > 0 ? (value(key + 1) - value(key - 1)) / (key[1].seconds - key[-1].seconds) : glm::vec4(0);
  };
  const FlightPose* to =
      std::ranges::upper_bound(&kFlightKeys[1], &kFlightKeys.back(), seconds, {}, &FlightPose::seconds);
  const FlightPose* from = to - 1;
  const float span = to->seconds - from->seconds;
  const float t = (seconds - from->seconds) / span;
  const glm::vec4 pose = value(from) + (value(to) - value(from)) * (t * t * (3 - 2 * t)) +
                         (slope(from) * (1 - t) - slope(to) * t) * (span * t * (1 - t));
  return {seconds, glm::vec3(pose), pose.w};
}

}  // namespace Corvendale::Demo
