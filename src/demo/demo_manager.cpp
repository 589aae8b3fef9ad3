#include "demo/demo_manager.h"

#include "core/logging/engine_log.h"
#include "core/tools/files.h"
#include "demo/animated_drone_manager.h"
#include "engine/scene/scene.h"
#include "services/demo_gate.h"
#include "services/events/calibration_events.h"
#include "telemetry/sources/video_sync_source.h"

namespace Corvendale::Demo {

using namespace Engine;

namespace {

constexpr double kOriginPollSeconds = 0.2;
constexpr double kFollowSeconds = 0.05;

Telemetry::TelemetrySourceVideoSync& Replay() { return Services::Get<Telemetry::TelemetrySourceVideoSync>(); }

}  // namespace

void DemoManager::OnCreated() {
  if (!newDemo) return;
  if (auto* manager = Owner().Get<AnimatedDroneManager>()) manager->SetEnabled(false);
  if (auto* editor = Owner().Get<TelemetryEditor>()) editor->SetEnabled(false);
}

void DemoManager::Start() {
  if (newDemo) listeners += PrepareDemoDrone(*animatedDrone);
  listeners.OnEvent<DemoModeControlEvent>(AppliesToActivity, [this](const DemoModeControlEvent& event) {
    if (newDemo) return RunNewDemo(event.State);
    RunClassicDemo(event.State);
  });
}

void DemoManager::SetDemoMode() {
  placement.Start(initialDronePos, initialDroneHeading);
  animatedDrone->SetActive(true);
  Services::Send(DemoAnimationPlayEvent(true));
}

void DemoManager::RunClassicDemo(DemoModeState state) {
  if (std::exchange(currentDemoModeState, state) == state) return;
  if (state == DemoModeState::DemoOnPlay) return demoVideoHandler->PlayTheClip(true);
  demoVideoHandler->StopTheClip();
}

void DemoManager::RunNewDemo(DemoModeState state) {
  if (state == DemoModeState::DemoOnStop) {
    placement.Start(initialDronePos, initialDroneHeading);
    demoVideoHandler->StopTheClip();
    followLoop.Stop();
  } else if (state == DemoModeState::DemoOnPlay) {
    placement.Start(initialDronePos, initialDroneHeading);
    animatedDrone->SetActive(true);
    followLoop.Start(Follow());
  }
}

Task<> DemoManager::Follow() {
  while (!Services::CurrentEventValue<OriginLocationEvent>().HasValue) co_await WaitSeconds(kOriginPollSeconds);
  for (;;) {
    if (targetToFollow) Owner().SetPosition(targetToFollow->Position());
    if (headingIndicator) {
      Owner().SetRotation(headingIndicator->Rotation());
    } else {
      headingIndicator = Scene::Current().Find("HeadingIndicator");
    }
    co_await WaitSeconds(kFollowSeconds);
  }
}

void TelemetrySyncer::Start() {
  listeners += Replay().droneRecordingCallback.Subscribe([this](bool recording) {
    if (recording) return demoVideoHandler->PlayTheClip(false);
    demoVideoHandler->StopTheClip();
  });
  listeners += videoSource->OnFrameReady.Subscribe([](double seconds) { Replay().FrameAvailable(seconds); });
  listeners += videoSource->OnLoopPointReached.Subscribe([](double) { Replay().LoopPointReached(); });
  // The recording must be there for a demo that plays already, and a damaged one must not cost the subscription.
  try {
    Replay().Load(AsBytes(ReadFileIfExists(telemetryFile).value_or("")));
  } catch (const std::exception&) {
    EngineLog::Exception(std::current_exception());
  }
  listeners.OnEvent<DemoModeControlEvent>(AppliesToActivity,
                                          [this](const DemoModeControlEvent& event) { OnDemoModeChange(event.State); });
}

void TelemetrySyncer::OnDemoModeChange(DemoModeState state) {
  if (std::exchange(currentDemoModeState, state) == state) return;
  if (state == DemoModeState::DemoOnPlay) return Replay().Play();
  Replay().Stop();
  demoVideoHandler->StopTheClip();
  if (state != DemoModeState::RealDroneConnected) Replay().GoBackToBeginning();
}

void DemoModeButtonsEnabler::Start() {
  listeners.OnEvent<DemoModeControlEvent>(
      AppliesToActivity, [this](const DemoModeControlEvent& event) { Owner().SetActive(event.IsDemomode()); });
}

}  // namespace Corvendale::Demo
