#pragma once

#include <optional>

#include "engine/animation/curve.h"
#include "engine/widgets/solvers.h"
#include "services/events/view_events.h"
#include "services/listeners.h"

namespace Corvendale::Ui {

// Hangs the belt below the head. It turns with the head's heading, but holds still while the user looks down at it.
class BeltGuiLimitedOrbiter : public Engine::Solver {
 public:
  // From how far the belt hangs below minOffset to the pitch, in degrees down, past which it holds its heading.
  // Without one it holds at every pitch.
  std::optional<Engine::Curve> curve;
  float minOffset = -0.5F;

  // From the head, along its level heading. A view mode's own shift is no part of it.
  const Engine::Vec3& GetWorldOffset() const { return worldOffset; }
  void SetWorldOffset(const Engine::Vec3& offset) { worldOffset = offset; }

 private:
  void Start() override;
  Engine::Pose Solve(const Engine::Pose& head) override;
  void ApplyViewMode(ViewMode mode);

  Engine::Vec3 worldOffset{};
  Engine::Vec3 viewModeShift{};
  float maxAngleFromCenterLine = 120;  // how far the head may turn from the held heading before it drags the belt
  float heldYaw = 0;
  Listeners listeners;
};

// Gives the orbiter the height and forward offset of the user's settings.
class BeltGuiMovementApplySettingsFromUserData : public Engine::Component {
 public:
  Engine::Ref<BeltGuiLimitedOrbiter> beltGuiLimitedOrbiter;

 private:
  void OnCreated() override;
};

// Stops the belt while it is locked, and while a marker is carried.
class BeltFollowingController : public Engine::Component {
 public:
  Engine::Ref<Engine::Solver> solver;

 private:
  void Start() override;

  bool isFollowing = false;  // the user's own choice
  Listeners listeners;
};

}  // namespace Corvendale::Ui
