/*
 * Keeps the list of loaded packages and offers each raised event to all of them. The constructor
 * creates a scene object for the handlers, steps playback and speech on every fixed update and
 * starts a periodic cleanup. Dispose takes this down again in reverse dependency order.
 */
#include "audio/audio_service.h"

#include <algorithm>

#include "audio/audio_package.h"
#include "core/logging/logger.h"
#include "engine/scene/scene.h"

namespace Corvendale::Audio {

namespace {

const Logger kLog("AudioService");

constexpr double kCleanupIntervalSeconds = 60;

}  // namespace

AudioService::AudioService() {
  kLog.Info("Creating ...");
  Engine::Scene& scene = Engine::Scene::Current();
  sceneResourcesObject = scene.Root().AddChild("AudioService_resources");
  actionAccess = std::make_unique<AudioActionAccess>(*sceneResourcesObject);
  stepping = scene.On(Engine::Phase::FixedUpdate, [this] {
    actionAccess->playback.Update(Engine::Time::kFixedDelta);
    actionAccess->speech.Update(Engine::Time::kFixedDelta);
  });
  tasks.Start(CleanUpDynamicFloats());
}

AudioService::~AudioService() = default;

// False once the resources object is gone, which also covers the time after Dispose, when
// actionAccess is null.
bool AudioService::IsRunning() const { return sceneResourcesObject && !Engine::Scene::Current().IsQuitting(); }

void AudioService::InvokeAudioEventWithValue(AudioEvent event, const EventValue& value,
                                             const ObjectRef& associatedObject) {
  if (!event || !IsRunning()) return;
  for (const auto& package : currentPackages) PerformActions(*package, event, value, associatedObject, *actionAccess);
}

void AudioService::AddAudioPackage(const Asset<AudioPackage>& package) {
  if (std::ranges::find(currentPackages, package) == currentPackages.end()) currentPackages.push_back(package);
}

void AudioService::RemoveAudioPackage(const Asset<AudioPackage>& package, bool stopPackageProcesses,
                                      float fadeOutSeconds) {
  // The erase runs first, so the package is unloaded even if its sounds play on. Removing a
  // package that is not loaded stops nothing.
  if (std::erase(currentPackages, package) == 0 || !stopPackageProcesses || !IsRunning()) return;
  const auto ofPackage = [&package](const AudioProcess& process) { return process.package == package.get(); };
  actionAccess->playback.Stop(ofPackage, fadeOutSeconds);
  actionAccess->speech.Stop(ofPackage, fadeOutSeconds);
}

Task<> AudioService::CleanUpDynamicFloats() {
  for (;;) {
    co_await Engine::WaitSeconds(kCleanupIntervalSeconds);
    actionAccess->dynamicFloats.ForgetDestroyedObjects();
  }
}

void AudioService::Dispose() {
  kLog.Debug("Disposing ...");
  // The cleanup task and the update callback both use actionAccess, so they must end before it is
  // reset. The handlers in turn go before the object they were built on.
  tasks.Cancel();
  stepping.Dispose();
  actionAccess.reset();
  if (sceneResourcesObject) sceneResourcesObject->Destroy();
}

}  // namespace Corvendale::Audio
