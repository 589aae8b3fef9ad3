#pragma once

#include "demo/flight_animator.h"
#include "demo/telemetry_editor.h"
#include "demo/world_placement.h"

namespace Corvendale::Demo {

// Gives the demo a drone that moves below the world root, and makes the synthetic telemetry follow it. It flies its
// animation while the demo plays, and the gamepad steers it while the demo is paused.
class AnimatedDroneManager : public Engine::Component {
 public:
  Engine::Ref<TelemetryEditor> telemetryEditor;
  Engine::Ref<Engine::Object> animatedDrone;
  Engine::Ref<FlightAnimator> animator;
  Engine::Vec3 initialDronePos{};
  float initialDroneHeading = 0;
  Steering steering;

  void SetDemoMode(bool gamepadOn, bool animatorOn);
  void PlayDroneAnim() { animator->Run(); }
  void StopDroneAnim() { animator->Stop(); }
  void StartFlyingTelemetry() { SetAirborne(*telemetryEditor, true); }
  void StopFlyingTelemetry() { SetAirborne(*telemetryEditor, false); }

 private:
  void Start() override;
  void OnDemoModeChange(DemoModeState state);
  void OnAnimationPlay(bool isPlaying);
  void HoldAtOrigin();
  Task<> FollowDrone();
  void WritePose();

  bool gamepad = false;
  // A newly anchored world takes the drone's next location for its origin, which must not move away from the town
  // that the clip shows. So from then until the nudge has gone out, the drone is reported at the origin.
  bool heldAtOrigin = false;
  PoseWriter poseWriter;
  WorldPlacement placement{*this};
  Engine::Routine locationLoop{*this};
  Listeners listeners;
};

// Hides the demo's drone and has it report its position whenever it is shown. The result ends the demo when a real
// peer is found.
Subscription PrepareDemoDrone(Engine::Object& drone);

}  // namespace Corvendale::Demo
