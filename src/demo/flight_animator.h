#pragma once

#include "core/async/signal.h"
#include "engine/scene/object.h"

namespace Corvendale::Demo {

// Flies its object along the demo flight, over and over. Disabled, it leaves the object alone and rewinds.
class FlightAnimator : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> body;  // a child that leans into the flight; may be unset

  void Run() { flying = true; }
  // Returns to the take-off point.
  void Stop();
  // The signal gives the seconds of each frame that is shown of the flight's clip.
  void KeepInStepWith(Signal<double>& clipFrames);

  // Along the parent's axes.
  const Engine::Vec3& Velocity() const { return velocity; }

 private:
  void Update() override;
  void OnDisabled() override;
  void DrawTowards(double clipSeconds);
  void Pose();

  bool flying = false;
  float seconds = 0;
  Engine::Vec3 velocity{};
  Subscription frames;
};

}  // namespace Corvendale::Demo
