#include "demo/animated_drone_manager.h"

#include "links/discovery/peer_discovery.h"
#include "services/demo_gate.h"
#include "services/events/calibration_events.h"

namespace Corvendale::Demo {

using namespace Engine;

namespace {

constexpr double kOriginPollSeconds = 0.2;
constexpr double kPassSeconds = 0.05;

}  // namespace

Subscription PrepareDemoDrone(Object& drone) {
  drone.SetActive(false);
  drone.Add<Ui::DemoDronePositionReporter>();
  return Services::Get<Links::IPeerDiscovery>().OnPeerFound.Subscribe(
      [](const Links::PeerInfo&) { Services::Send(DemoModeControlEvent(DemoModeState::RealDroneConnected)); });
}

void AnimatedDroneManager::Start() {
  listeners += PrepareDemoDrone(*animatedDrone);
  listeners += telemetryEditor->OnSample.Subscribe([this] {
    if (poseWriter.NoteSample(*telemetryEditor)) heldAtOrigin = false;
  });
  listeners.OnEvent<OriginLocationEvent>(
      [this](const OriginLocationEvent& event) { poseWriter.SetOrigin(event.Origin); });
  listeners.OnEvent<WorldOriginPositionEvent>([this] { HoldAtOrigin(); });
  listeners.OnEvent<DemoAnimationPlayEvent>(
      [this](const DemoAnimationPlayEvent& event) { OnAnimationPlay(event.IsPlaying); });
  listeners.OnEvent<DemoModeControlEvent>(AppliesToActivity,
                                          [this](const DemoModeControlEvent& event) { OnDemoModeChange(event.State); });
}

void AnimatedDroneManager::SetDemoMode(bool gamepadOn, bool animatorOn) {
  placement.Start(initialDronePos, initialDroneHeading);
  StartFlyingTelemetry();
  animatedDrone->SetActive(true);
  Services::Send(DemoAnimationPlayEvent(true));
  gamepad = gamepadOn;
  animator->SetEnabled(animatorOn);
}

void AnimatedDroneManager::OnDemoModeChange(DemoModeState state) {
  switch (state) {
    case DemoModeState::DemoOnStop:
      SetDemoMode(true, false);
      return animatedDrone->SetLocalPosition(kZero);
    case DemoModeState::DemoOnPlay:
      return SetDemoMode(false, true);
    case DemoModeState::RealDroneConnected:
      StopFlyingTelemetry();
      animatedDrone->SetActive(false);
      Services::Send(DemoAnimationPlayEvent(false));
      gamepad = false;
      return animator->SetEnabled(false);
    case DemoModeState::DemoOff:
      return;
  }
}

void AnimatedDroneManager::OnAnimationPlay(bool isPlaying) {
  if (isPlaying) {
    locationLoop.Start(FollowDrone());
    return PlayDroneAnim();
  }
  StopDroneAnim();
  // The editor goes on sending, and must not repeat the height and speed of a flight that has ended.
  if (locationLoop.IsRunning()) WritePose();
  locationLoop.Stop();
}

void AnimatedDroneManager::HoldAtOrigin() {
  if (!animatedDrone->IsActiveSelf()) return;
  heldAtOrigin = true;
  WritePose();
}

Task<> AnimatedDroneManager::FollowDrone() {
  for (;;) {
    while (!poseWriter.Origin().HasValue()) co_await WaitSeconds(kOriginPollSeconds);
    if (gamepad) steering.Step(*animatedDrone);
    WritePose();
    co_await WaitSeconds(kPassSeconds);
  }
}

void AnimatedDroneManager::WritePose() {
  if (!poseWriter.Origin().HasValue()) return;
  poseWriter.Write(*animatedDrone, animator->Velocity(), *telemetryEditor);
  if (heldAtOrigin) SetLocation(*telemetryEditor, LocationCartesian(0, 0, poseWriter.Origin()).ToLocation());
}

}  // namespace Corvendale::Demo
