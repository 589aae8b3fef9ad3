#pragma once

#include "core/records/record.h"

namespace Corvendale {

// An orientation in degrees, its yaw being the heading. A default one is empty.
struct Attitude {
  Attitude() = default;
  constexpr Attitude(double yaw, double pitch, double roll) : Yaw(yaw), Pitch(pitch), Roll(roll), hasValue(true) {}

  double Yaw = 0;
  double Pitch = 0;
  double Roll = 0;

  bool HasValue() const { return hasValue; }
  bool operator==(const Attitude&) const = default;
  ORVANE_RECORD(Attitude, Yaw, Pitch, Roll);

 private:
  bool hasValue = false;
};

// Metres per second. A default one is empty.
struct Velocity {
  Velocity() = default;
  constexpr Velocity(double north, double east, double down) : X(north), Y(east), Z(down), hasValue(true) {}

  double X = 0;  // north
  double Y = 0;  // east
  double Z = 0;  // down

  bool HasValue() const { return hasValue; }
  bool operator==(const Velocity&) const = default;
  ORVANE_RECORD(Velocity, X, Y, Z);

 private:
  bool hasValue = false;
};

}  // namespace Corvendale
