#pragma once

#include "engine/scene/object.h"
#include "services/listeners.h"

namespace Corvendale::Ui {

inline constexpr const char* kWorldRootName = "REAL WORLD ROOT - Compass offset & home position";

// Keeps its object on the floor where the drone was placed, with x to the east and z to true north.
class WorldRootPositioner : public Engine::Component {
 private:
  void Start() override;
  void TurnTo(float noseHeadingDeg);

  float floorLevel = 0;
  float originDroneHeading = 0;  // by the drone's compass, as it stood on the ground
  Listeners listeners;
};

// The tool that turns the calibrated world by small steps. Its object shows only while it is in use.
class WorldRotator : public Engine::Component {
 public:
  void StartAdjustment();
  // Positive degrees turn the world to the right.
  void AdjustHeading(float value);
  void EndAdjustment();

 private:
  void Start() override;

  Listeners listeners;
};

}  // namespace Corvendale::Ui
