#pragma once

#include <optional>

#include "engine/scene/object.h"
#include "engine/widgets/solvers.h"
#include "services/listeners.h"

namespace Corvendale::Ui {

// Times how long a point is held still, and shows an indicator for the later part of the hold.
class StillnessHold {
 public:
  StillnessHold(float timeToStartPositioning, float timeToKeepPosition)
      : TimeToStartPositioning(timeToStartPositioning), TimeToKeepPosition(timeToKeepPosition) {}

  float TimeToStartPositioning;  // seconds until the indicator shows
  float TimeToKeepPosition;      // further seconds until the hold is complete
  float KeepingRadius = 0.01F;   // how far the point may move in a tenth of a second
  Engine::Template ScalerTemplate;

  // Once a frame. True when the hold is complete, which also resets it.
  bool Advance(const Engine::Vec3& point, const Engine::Pose& indicatorPose);
  void Reset();

 private:
  bool IsStill(const Engine::Vec3& point);

  Engine::Vec3 keepingPosition{};
  std::optional<double> sampleTime;
  std::optional<double> keepingStartTime;
  Engine::Ref<Engine::Object> scalerInstance;
};

// Places the position anchor: a shaft follows the tracked object along the floor until it is held still. There is no
// hold while that object is inactive.
class ShaftOriginBodyMover : public Engine::Solver {
 public:
  Engine::Ref<Engine::Object> ShaftObject;
  StillnessHold hold{0.3F, 1.5F};
  float DroneCenterHeightFromGround = 0.05F;
  // A hand that has not left the button yet is not aiming: the hold waits this long for it to move.
  float secondsToAim = 0;

 private:
  void Start() override;
  void Update() override;
  Engine::Pose Solve(const Engine::Pose& target) override;

  void StartPlacing();
  void StopPlacing();
  Task<> AwaitAim();
  Task<> SetAnchor();
  bool HasTarget() const { return tracked && tracked->IsActiveInHierarchy(); }

  bool isPlacing = false;
  Listeners listeners;
  Engine::Routine aiming{*this};
};

// Places the orientation anchor: a bar runs from the user through the drone until the user stands still.
class HeadingPlacer : public Engine::Component {
 public:
  float TargetingHeight = 0.2F;
  float DistancePastDrone = 0.5F;
  StillnessHold hold{1, 3};
  Engine::Ref<Engine::Object> IndicatorObject;  // one unit long, from the origin along z

  void TogglePlacing();

 private:
  void Start() override;
  void Update() override;

  void StartPlacing();
  void StopPlacing();

  Engine::Vec3 dronePosition{};
  bool isPlacing = false;
  Listeners listeners;
};

}  // namespace Corvendale::Ui
