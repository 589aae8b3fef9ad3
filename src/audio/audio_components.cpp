/*
 * Ties audio to the lifetime of scene components: packages are added on creation and the flagged
 * ones removed on destruction, while a tester raises its cue on a timer.
 */
#include "audio/audio_components.h"

#include "audio/audio_service.h"
#include "engine/scene/object.h"
#include "services/services.h"

namespace Corvendale::Audio {

void SceneAudioSetup::OnCreated() {
  for (const PackageSetup& setup : scenePackages) {
    if (setup.package) Services::Get<AudioService>().AddAudioPackage(setup.package);
  }
}

void SceneAudioSetup::OnDestroyed() {
  for (const PackageSetup& setup : scenePackages) {
    if (!setup.package || !setup.removeOnDestroy) continue;
    Services::Get<AudioService>().RemoveAudioPackage(setup.package, setup.stopProcessesOnRemoval,
                                                     setup.stopFadeOutTime);
  }
}

Task<> AudioEventInvokeTester::InvokeRoutine() {
  for (;;) {
    // The wait comes first, so by default the first cue follows 5 seconds after enabling.
    co_await Engine::WaitSeconds(invokeInterval);
    eventAsset.InvokeWithValue(value, invokeWithNullObject ? nullptr : &Owner());
  }
}

}  // namespace Corvendale::Audio
