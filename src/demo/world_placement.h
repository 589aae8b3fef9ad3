#pragma once

#include "engine/scene/object.h"

namespace Corvendale::Demo {

// Anchors the world in the user's stead, unless it is anchored already. A member of the component that runs it.
class WorldPlacement {
 public:
  explicit WorldPlacement(Engine::Component& owner) : routine(owner) {}

  // Replaces a run under way. The position's height gives way to the floor level.
  void Start(const Engine::Vec3& position, float headingDeg);

 private:
  Engine::Routine routine;
};

}  // namespace Corvendale::Demo
