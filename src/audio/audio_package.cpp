/*
 * Carries out what one package maps to one raised event. PerformActions builds a Performer over
 * its own arguments and lets std::visit choose the overload for each action. Sounds and speech go
 * to the handlers in the access object, numbers to its dynamic float store, and mixer actions
 * straight to the mixer. An action that fails its Has check is logged and skipped, and those after
 * it still run.
 */
#include "audio/audio_package.h"

#include <array>

#include "core/logging/logger.h"

namespace Corvendale::Audio {

namespace {

using namespace Action;

const Logger kLog("AudioService");

// One raising of an event, visiting the actions of one package.
struct Performer {
  // References to PerformActions' arguments, so a Performer must not outlive that call.
  const AudioPackage& package;
  const EventValue& value;
  const ObjectRef& object;
  AudioActionAccess& access;

  void operator()(const Play& action) const {
    if (!Has(action.playableAsset, "Play", "AudioPlayableAsset")) return;
    access.playback.Play({action.playableAsset, &package, object, action.playbackLimitContext, action.options});
  }

  void operator()(const StopPlayback& action) const {
    // Unset means every sound, but set to null is an incomplete setup. It must end here rather
    // than be taken for either case.
    if (action.playableAsset && !*action.playableAsset) {
      kLog.Warning(
          "StopPlayback action on AudioPackage '{}' was triggered with the setting of stopping a particular "
          "AudioPlayableAsset but it has no assigned AudioPlayableAsset",
          package.name);
      return;
    }
    const auto matches = [&](const AudioProcess& process) {
      return Passes(process, action.filter) && (!action.playableAsset || process.sound == *action.playableAsset);
    };
    access.playback.Stop(matches, action.fadeOutTime);
  }

  void operator()(const Speak& action) const {
    if (!Has(action.speechSetup, "Speak", "SpeechSetup")) return;
    const std::string* text = action.text ? &*action.text : std::get_if<std::string>(&value);
    // The action's own text wins. Without it, an event that carries a number or nothing is
    // silently not spoken.
    if (text == nullptr) return;
    // Points at the sound inside the setup but shares ownership of the whole setup, which
    // therefore lives as long as this pointer is held.
    const Asset<Sound> sound(action.speechSetup, &action.speechSetup->sound);
    access.speech.Speak(*text, {sound, &package, object, nullptr, action.options});
  }

  void operator()(const StopSpeaking& action) const {
    access.speech.Stop([&](const AudioProcess& process) { return Passes(process, action.filter); }, action.fadeOutTime);
  }

  void operator()(const MixerSetParameter& action) const {
    if (!Has(action.mixer, "MixerSetParameter", "AudioMixer")) return;
    // Without a value the parameter keeps its present setting. The optional keeps that case apart
    // from a real 0.
    if (const auto parameter = ParameterOf(action)) action.mixer->SetParameter(action.parameterName, *parameter);
  }

  void operator()(const MixerTransitionToSnapshot& action) const {
    if (!Has(action.snapshot.mixer, "MixerTransitionToSnapshot", "AudioMixerSnapshot")) return;
    // A blend of a single snapshot at full weight.
    action.snapshot.mixer->TransitionTo({&action.snapshot, 1}, std::array{1.0F}, action.transitionTime);
  }

  void operator()(const MixerTransitionToSnapshots& action) const {
    if (!Has(action.mixer, "MixerTransitionToSnapshots", "AudioMixer")) return;
    // A failed transition is logged here so that the remaining actions and packages still get
    // their turn.
    try {
      action.mixer->TransitionTo(action.snapshots, action.weights, action.transitionTime);
    } catch (const std::exception& failure) {
      kLog.Error("Caught exception while trying to transition to snapshots:\n{}", failure.what());
    }
  }

  void operator()(const DynamicFloatSetValue& action) const {
    if (!Has(action.dynamicFloat, "DynamicFloatSetValue", "AudioDynamicFloat")) return;
    const float* number = action.fixedValue ? &*action.fixedValue : std::get_if<float>(&value);
    // Tests the pointer, not the number, so 0 is stored like any other value.
    if (number != nullptr) access.dynamicFloats.Set(action.dynamicFloat, *number, action.set, object);
  }

  bool Has(const std::shared_ptr<const void>& asset, std::string_view action, std::string_view assetType) const {
    if (asset) return true;
    kLog.Warning("{} action on AudioPackage '{}' was triggered but it has no assigned {}", action, package.name,
                 assetType);
    return false;
  }

  bool Passes(const AudioProcess& process, const StopFilter& filter) const {
    // Each flag only narrows: with neither set every process passes, with both set a process must
    // match the object and the package.
    return (!filter.associatedWithObject || process.IsAssociatedWith(object)) &&
           (!filter.associatedWithPackage || process.package == &package);
  }

  std::optional<float> ParameterOf(const MixerSetParameter& action) const {
    if (action.valueSource == ActionFloatValueSource::Fixed) return action.fixedValue;
    if (action.valueSource == ActionFloatValueSource::EventValue) {
      const float* number = std::get_if<float>(&value);
      // Only event values pass through the curve; fixed and dynamic values are used as they are.
      return number != nullptr ? std::optional(action.eventValueMapping.Evaluate(*number)) : std::nullopt;
    }
    if (!action.dynamicFloat) return std::nullopt;
    const bool global = action.valueSource == ActionFloatValueSource::DynamicFloatGlobal;
    // An empty reference makes Get skip the values of single objects.
    return access.dynamicFloats.Get(action.dynamicFloat, global ? ObjectRef() : object);
  }
};

}  // namespace

void PerformActions(const AudioPackage& package, AudioEvent event, const EventValue& value,
                    const ObjectRef& associatedObject, AudioActionAccess& access) {
  const Performer performer{package, value, associatedObject, access};
  // Does not stop at the first match: if two mappings name the same event, the actions of both
  // run, in list order.
  for (const AudioEventMapping& mapping : package.eventMappings) {
    if (mapping.audioEvent != event) continue;
    for (const AudioAction& action : mapping.actions) std::visit(performer, action);
  }
}

}  // namespace Corvendale::Audio
