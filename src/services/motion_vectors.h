#pragma once

#include "core/records/motion.h"
#include "engine/math/vector.h"

namespace Corvendale {

// (pitch, yaw, roll) in degrees, as they are stored.
inline Engine::Vec3 ToVector3(const Attitude& attitude) { return {attitude.Pitch, attitude.Yaw, attitude.Roll}; }

// (north, east, down), as they are stored: not a direction in the scene.
inline Engine::Vec3 ToVector3(const Velocity& velocity) { return {velocity.X, velocity.Y, velocity.Z}; }

// The aircraft's rotation in the scene: a positive pitch lifts the nose, a positive roll lowers the right side.
inline Engine::Quat ToQuaternion(const Attitude& attitude) {
  return Engine::Euler(ToVector3(attitude) * Engine::Vec3(-1, 1, -1));
}

}  // namespace Corvendale
