#pragma once

#include <filesystem>

#include "demo/world_placement.h"
#include "services/events/demo_events.h"
#include "services/listeners.h"
#include "video/display/player_video_source.h"

namespace Corvendale::Demo {

// Plays and stops the demo clip.
class DemoVideoHandler : public Engine::Component {
 public:
  Engine::Ref<Video::PlayerVideoSource> playerVideoSource;
  std::filesystem::path demoVideoClip;

  void PlayTheClip(bool looping) const { playerVideoSource->PlayVideoClip(demoVideoClip, looping); }
  void StopTheClip() const { playerVideoSource->StopPlayingVideo(); }
};

// The demo's coordinator. In the classic demo it runs the clip while the demo plays. In the new demo it takes the
// place of the AnimatedDroneManager and TelemetryEditor on its object: it anchors the world, shows the drone, and keeps
// its own object at the drone's indicator.
class DemoManager : public Engine::Component {
 public:
  bool newDemo = false;
  Engine::Ref<DemoVideoHandler> demoVideoHandler;

  // For the new demo.
  Engine::Ref<Engine::Object> animatedDrone;
  Engine::Ref<Engine::Object> targetToFollow;
  Engine::Ref<Engine::Object> headingIndicator;  // looked up by name while unset
  Engine::Vec3 initialDronePos{};
  float initialDroneHeading = 0;

  void SetDemoMode();

 private:
  void OnCreated() override;
  void Start() override;
  void RunClassicDemo(DemoModeState state);
  void RunNewDemo(DemoModeState state);
  Task<> Follow();

  DemoModeState currentDemoModeState = DemoModeState::DemoOff;
  WorldPlacement placement{*this};
  Engine::Routine followLoop{*this};
  Listeners listeners;
};

// Replays a recorded flight while the demo plays, in step with the clip that was filmed on it.
class TelemetrySyncer : public Engine::Component {
 public:
  Engine::Ref<Video::PlayerVideoSource> videoSource;
  Engine::Ref<DemoVideoHandler> demoVideoHandler;
  std::filesystem::path telemetryFile;

 private:
  void Start() override;
  void OnDemoModeChange(DemoModeState state);

  DemoModeState currentDemoModeState = DemoModeState::DemoOff;
  Listeners listeners;
};

// Keeps its object active only while a demo runs.
class DemoModeButtonsEnabler : public Engine::Component {
 private:
  void Start() override;

  Listeners listeners;
};

}  // namespace Corvendale::Demo
