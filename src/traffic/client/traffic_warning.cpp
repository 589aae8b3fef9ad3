/*
 * Grades the danger from another aircraft and names the compass direction in which it lies.
 * DetermineWarningLevel first dismisses aircraft by course, distance and height, then grades the
 * rest by how near their line to the world origin passes the drone. The functions share no state,
 * but their vectors start from different points: the offset from the drone, the two positions from
 * the world origin.
 */
#include "traffic/client/traffic_warning.h"

#include <array>
#include <cmath>
#include <utility>

namespace Corvendale::Traffic {

namespace {

// One over the square root of two, which gives the diagonals unit length so that no direction
// scores higher for being longer.
constexpr float kDiagonal = 0.7071F;
constexpr float kShortest = 0.00001F;
constexpr float kRadiansPerDegree = 0.017453292F;

constexpr float kFarMetres = 10000;
constexpr double kFarAboveMetres = 400;
constexpr double kCloseAboveMetres = 40;
constexpr float kCloseLineMetres = 60;
constexpr float kNearLineMetres = 1000;
constexpr double kNearAboveMetres = 300;

// Searched in this order, so that the earlier one wins a tie.
constexpr std::array<std::pair<AdsbRelativeDirection, Engine::Vec2>, 8> kDirections{{
    {AdsbRelativeDirection::North, {0, 1}},
    {AdsbRelativeDirection::NorthEast, {kDiagonal, kDiagonal}},
    {AdsbRelativeDirection::East, {1, 0}},
    {AdsbRelativeDirection::SouthEast, {kDiagonal, -kDiagonal}},
    {AdsbRelativeDirection::South, {0, -1}},
    {AdsbRelativeDirection::SouthWest, {-kDiagonal, -kDiagonal}},
    {AdsbRelativeDirection::West, {-1, 0}},
    {AdsbRelativeDirection::NorthWest, {-kDiagonal, kDiagonal}},
}};

Engine::Vec2 Normalised(Engine::Vec2 vector) {
  const float length = glm::length(vector);
  // A vector too short to have a direction becomes zero instead of being divided by almost
  // nothing.
  return length > kShortest ? vector / length : Engine::Vec2();
}

}  // namespace

AdsbRelativeDirection FindClosestDirection(Engine::Vec2 offset) {
  const Engine::Vec2 unit = Normalised(offset);
  // Below any score two unit vectors can have, so the first direction is taken to begin with.
  float best = -100;
  auto found = AdsbRelativeDirection::Unknown;
  for (const auto& [direction, vector] : kDirections) {
    // The cosine of the angle between them: an offset of 300 east and 400 north scores 0.8 for
    // North but 0.99 for NorthEast.
    const float score = glm::dot(unit, vector);
    if (score > best) {
      best = score;
      found = direction;
    }
  }
  return found;
}

bool AreVehiclesConverging(float droneCourseDeg, float otherCourseDeg) {
  const float drone = droneCourseDeg * kRadiansPerDegree;
  const float other = otherCourseDeg * kRadiansPerDegree;
  // This is the cosine of the difference, so courses need no wrapping: 350 and 10 count as 20
  // apart.
  return std::cos(drone) * std::cos(other) + std::sin(drone) * std::sin(other) < 0;
}

float CalculateFutureNearestDistance(Engine::Vec2 drone, Engine::Vec2 other) {
  const Engine::Vec2 along = Normalised(other);
  // The foot of the perpendicular from the drone: with the aircraft at (0, 1000) and the drone at
  // (50, 200) it is (0, 200), 50 m away. An aircraft at the origin has no line, and its plain
  // distance results.
  const Engine::Vec2 passing = other + along * glm::dot(drone - other, along);
  return glm::distance(passing, drone);
}

AdsbWarningLevel DetermineWarningLevel(const TrafficGeometry& geometry) {
  // Signed, so that anything below the drone passes the height tests.
  const double above = geometry.otherHeight - geometry.droneHeight;
  const float distance = glm::length(geometry.offset);
  // Distance dismisses an aircraft only together with height: one 12 km away but 100 m above is
  // still graded.
  if (!AreVehiclesConverging(geometry.droneCourseDeg, geometry.otherCourseDeg) ||
      (distance > kFarMetres && above > kFarAboveMetres)) {
    return AdsbWarningLevel::Level0;
  }
  const float line = CalculateFutureNearestDistance(geometry.drone, geometry.other);
  if (above < kCloseAboveMetres && line < kCloseLineMetres) return AdsbWarningLevel::Level3;
  if (line < kNearLineMetres && above < kNearAboveMetres) return AdsbWarningLevel::Level2;
  return AdsbWarningLevel::Level1;
}

}  // namespace Corvendale::Traffic
