#pragma once

#include "engine/scene/object.h"
#include "engine/widgets/solvers.h"

// Components that turn their object by where the user is. All of them show the side that text is read from.

namespace Corvendale::Ui {

// Keeps its object where it is, facing the tracked object.
class HeadBillboard : public Engine::Solver {
 public:
  bool KeepUpright = false;

 private:
  Engine::Pose Solve(const Engine::Pose& target) override;
};

// Faces the head freely, or by turning about one of its parent's axes.
class LocalAxisLimitableBillboard : public Engine::Component {
 public:
  enum class AxisLmitation { None, XAxis, YAxis };
  enum class UpReference { WorldUp, CameraUp, ParentUp };

  AxisLmitation localAxisLimitation = AxisLmitation::None;
  UpReference upReference = UpReference::WorldUp;
  Engine::Ref<Engine::Object> centerMarkingTransform;  // optional: turn as if the object stood there

  void RotateToDirection(const Engine::Vec3& direction);
  Engine::Vec3 GetUpReferenceVector() const;

 private:
  void LateUpdate() override;
};

// A billboard for crowds: each turns only now and then, at a moment of its own.
class LazyBillboard : public Engine::Component {
 public:
  enum class PivotAxis { XY, Y, X, Z, XZ, YZ, Free };

  float UpdateDelay = 1;  // seconds
  PivotAxis pivotAxis = PivotAxis::XY;
  Engine::Ref<Engine::Object> targetTransform;  // the head, unless set

 private:
  void OnEnabled() override;
  void OnDisabled() override { updateLoop.Stop(); }
  Task<> Run();
  void Turn();

  Engine::Routine updateLoop{*this};
};

// Stays level at eye height, just ahead of the head.
class FloorLooker : public Engine::Component {
 private:
  void Update() override;
};

}  // namespace Corvendale::Ui
