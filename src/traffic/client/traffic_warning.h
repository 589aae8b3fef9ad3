#pragma once

#include "core/records/telemetry_enums.h"
#include "engine/math/vector.h"

// How another aircraft lies from the drone and how close it may come. Vectors are ground metres, x east and y north.
namespace Corvendale::Traffic {

// The compass direction nearest to the vector. Between two, the one first clockwise from north; a zero vector gives
// North.
AdsbRelativeDirection FindClosestDirection(Engine::Vec2 offset);

// Whether two courses, in degrees, differ by more than a quarter turn.
bool AreVehiclesConverging(float droneCourseDeg, float otherCourseDeg);

// The distance from the drone to the straight line through the world origin and the aircraft: where the aircraft
// would pass if it flew towards the origin.
float CalculateFutureNearestDistance(Engine::Vec2 drone, Engine::Vec2 other);

struct TrafficGeometry {
  float droneCourseDeg = 0;
  float otherCourseDeg = 0;
  double droneHeight = 0;  // metres above the ground under the drone
  double otherHeight = 0;  // metres above the same ground
  Engine::Vec2 drone{};    // from the world origin
  Engine::Vec2 other{};    // from the world origin
  Engine::Vec2 offset{};   // from the drone to the aircraft, taken before rounding to floats
};

// Level0 to Level3.
AdsbWarningLevel DetermineWarningLevel(const TrafficGeometry& geometry);

}  // namespace Corvendale::Traffic
