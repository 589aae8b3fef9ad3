#pragma once

#include <memory>
#include <vector>

#include "audio/audio_event.h"
#include "core/async/signal.h"
#include "core/async/task.h"

namespace Corvendale::Audio {

struct AudioActionAccess;
struct AudioPackage;

// Owns all sound: it holds the loaded packages and performs what they map to a raised event. Main thread only.
class AudioService {
 public:
  AudioService();
  ~AudioService();

  // Packages act in the order they were added. Nothing happens once the application is quitting.
  void InvokeAudioEventWithValue(AudioEvent event, const EventValue& value,
                                 const Engine::Ref<Engine::Object>& associatedObject);

  // Does nothing for a package that is already loaded.
  void AddAudioPackage(const std::shared_ptr<const AudioPackage>& package);
  void RemoveAudioPackage(const std::shared_ptr<const AudioPackage>& package, bool stopPackageProcesses,
                          float fadeOutSeconds);

  void Dispose();

 private:
  bool IsRunning() const;
  Task<> CleanUpDynamicFloats();

  Engine::Ref<Engine::Object> sceneResourcesObject;
  std::unique_ptr<AudioActionAccess> actionAccess;
  std::vector<std::shared_ptr<const AudioPackage>> currentPackages;
  Subscription stepping;
  TaskScope tasks;
};

}  // namespace Corvendale::Audio
