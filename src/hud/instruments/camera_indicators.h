#pragma once

#include <functional>

#include "hud/indicator/drone_feed.h"
#include "hud/instruments/status_indicators.h"

namespace Corvendale::Hud {

// Shows an object for a moment whenever the drone's camera begins to take a photo.
class CameraFlashUiIndicator : public Engine::Component {
 public:
  static constexpr float kFlashSeconds = 1.3F;

  Engine::Ref<Engine::Object> flashObject;

 private:
  void Start() override;
  void OnDisabled() override;
  Task<> Flash();

  bool cameraWasShootingPhotoLast = false;
  Engine::Routine currentFlashRoutine{*this};
  Listeners listeners;
};

// Shows whether the camera takes photos or video, and whether and for how long it has been recording. Once the drone is
// lost, it shows again what it shows before the first report: an unknown mode, and no recording and no time.
class CameraModeUiIndicator : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> photoModeIndicator;
  Engine::Ref<Engine::Object> videoModeIndicator;
  Engine::Ref<Engine::Object> unknownModeIndicator;
  Engine::Ref<Engine::Object> videoPausedIndicator;
  Engine::Ref<Engine::Object> videoRecordingIndicator;
  Engine::Ref<Engine::Text> videoRunningTimeText;
  Engine::Ref<Engine::AlphaGroup> canvasGroup;

 private:
  void Start() override;
  void SetStateUnknown() const;
  void ShowMode(CameraModeKind mode) const;
  void ShowRecording(bool isRecording) const;

  Listeners listeners;
};

// Shows the free share of the camera's memory card, once a second. Once the drone is lost, the share is unknown until
// the drone reports the card again.
class MemoryCardUiIndicator : public GazeInfoIndicator {
 public:
  Engine::Color indGreen;
  Engine::Color indYellow;
  Engine::Color indRed;
  float greenYellowSplitPoint = 0;
  float yellowRedSplitPoint = 0;
  Engine::Ref<Engine::Image> fillImage;
  Engine::Ref<Engine::AlphaGroup> canvasGroup;

 private:
  void Start() override;
  void OnEnabled() override;
  void OnDisabled() override { currentUpdateRoutine.Stop(); }
  Task<> UpdateRoutine();
  void ShowFree(std::optional<float> share) const;

  Engine::Routine currentUpdateRoutine{*this};
  DroneValues values{*this};
  // The figures up to this time, in Unix milliseconds, are of a drone since lost.
  std::uint64_t lostAfter = 0;
  Listeners listeners;
};

// Calls back each time it is enabled.
class EnableEventRelay : public Engine::Component {
 public:
  std::function<void()> onEnable;

 private:
  void OnEnabled() override {
    if (onEnable) onEnable();
  }
};

}  // namespace Corvendale::Hud
