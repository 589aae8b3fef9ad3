#pragma once

#include <array>

#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace Corvendale::Engine {

// Marks an area that is no text, icon or panel and yet must not be covered, such as a map on a table: the rectangle of
// `size` around `centre` in its object's x-z plane. The head-locked display gives way where it lies over one, and the
// search for overlaps counts it as shown.
class ClearArea : public Component {
 public:
  Vec3 centre{};
  Vec2 size{1};  // along x and z

  // Its corners, in world space, around the rectangle.
  std::array<Vec3, 4> Corners() const;
};

inline std::array<Vec3, 4> ClearArea::Corners() const {
  const Mat4& toWorld = Owner().LocalToWorld();
  const Vec2 half = size / 2.0F;
  const std::array<Vec2, 4> signs{Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)};
  std::array<Vec3, 4> world{};
  for (std::size_t i = 0; i < 4; ++i) {
    const Vec2 corner = signs[i] * half;
    world[i] = Vec3(toWorld * Vec4(centre + Vec3(corner.x, 0, corner.y), 1));
  }
  return world;
}

}  // namespace Corvendale::Engine
