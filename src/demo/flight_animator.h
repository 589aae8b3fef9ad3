#pragma once

#include "engine/scene/object.h"

namespace Corvendale::Demo {

// Flies its object along the demo flight, over and over. Disabled, it leaves the object alone and rewinds.
class FlightAnimator : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> body;  // a child that leans into the flight; may be unset

  void Run() { flying = true; }
  // Returns to the take-off point.
  void Stop();
  // Draws the flight towards this moment of the clip that shows it.
  void KeepInStepWith(double clipSeconds);

  // Along the parent's axes.
  const Engine::Vec3& Velocity() const { return velocity; }

 private:
  void Update() override;
  void OnDisabled() override;
  void Pose();

  bool flying = false;
  float seconds = 0;
  Engine::Vec3 velocity{};
};

}  // namespace Corvendale::Demo
