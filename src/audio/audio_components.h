#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_event.h"
#include "engine/scene/component.h"

namespace Corvendale::Audio {

struct AudioPackage;

// Loads its packages into the audio service for as long as it exists.
class SceneAudioSetup : public Engine::Component {
 public:
  struct PackageSetup {
    std::shared_ptr<const AudioPackage> package;
    bool removeOnDestroy = true;
    bool stopProcessesOnRemoval = true;
    float stopFadeOutTime = 0;
  };

  std::vector<PackageSetup> scenePackages;

 private:
  void OnCreated() override;
  void OnDestroyed() override;
};

// A cue together with the object it sounds at, for widgets' events to call.
class AudioEventHolder : public Engine::Component {
 public:
  AudioEvent audioEvent;
  Engine::Ref<Engine::Object> associatedObject;

  void Invoke() const { audioEvent.Invoke(associatedObject); }
  void InvokeWithValue(const EventValue& value) const { audioEvent.InvokeWithValue(value, associatedObject); }
};

// Raises a cue again and again while it is enabled, for trying out sounds in a test scene.
class AudioEventInvokeTester : public Engine::Component {
 public:
  AudioEvent eventAsset;
  float invokeInterval = 5;  // seconds
  bool invokeWithNullObject = false;
  EventValue value;

 private:
  void OnEnabled() override { StartRoutine(InvokeRoutine()); }
  void OnDisabled() override { StopAllRoutines(); }
  Task<> InvokeRoutine();
};

}  // namespace Corvendale::Audio
