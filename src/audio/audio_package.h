#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "audio/audio_event.h"
#include "audio/playback.h"

// Sound design is data: a package maps events to lists of actions. Times are in seconds.
namespace Corvendale::Audio {

namespace Action {

// Narrows a stop to the processes of the event's object, of the action's package, or both.
struct StopFilter {
  bool associatedWithObject = false;
  bool associatedWithPackage = false;
};

struct Play {
  Asset<Sound> playableAsset;
  Asset<PlaybackLimitContext> playbackLimitContext;
  ProcessOptions options;
};

struct StopPlayback {
  std::optional<Asset<Sound>> playableAsset;  // unset: every sound
  StopFilter filter;
  float fadeOutTime = 0;
};

struct Speak {
  std::optional<std::string> text;  // unset: the event's
  bool isSsml = false;
  Asset<SpeechSetup> speechSetup;
  ProcessOptions options;
};

struct StopSpeaking {
  StopFilter filter;
  float fadeOutTime = 0;
};

enum class ActionFloatValueSource { Fixed, EventValue, DynamicFloatAssociatedWithObject, DynamicFloatGlobal };

struct MixerSetParameter {
  std::shared_ptr<Engine::AudioMixer> mixer;
  std::string parameterName;
  ActionFloatValueSource valueSource = ActionFloatValueSource::Fixed;
  float fixedValue = 0;
  Engine::Curve eventValueMapping = Engine::Curve::Linear({{0, 0}, {1, 1}});
  Asset<AudioDynamicFloat> dynamicFloat;
};

struct MixerTransitionToSnapshot {
  Engine::AudioMixer::Snapshot snapshot;
  float transitionTime = 0;
};

struct MixerTransitionToSnapshots {
  std::shared_ptr<Engine::AudioMixer> mixer;
  std::vector<Engine::AudioMixer::Snapshot> snapshots;
  std::vector<float> weights;
  float transitionTime = 0;
};

struct DynamicFloatSetValue {
  Asset<AudioDynamicFloat> dynamicFloat;
  DynamicFloatValueType set = DynamicFloatValueType::GlobalValue;
  std::optional<float> fixedValue;  // unset: the event's
};

}  // namespace Action

using AudioAction =
    std::variant<Action::Play, Action::StopPlayback, Action::Speak, Action::StopSpeaking, Action::MixerSetParameter,
                 Action::MixerTransitionToSnapshot, Action::MixerTransitionToSnapshots, Action::DynamicFloatSetValue>;

struct AudioEventMapping {
  AudioEvent audioEvent;
  std::vector<AudioAction> actions;
};

struct AudioPackage {
  std::string name;
  std::vector<AudioEventMapping> eventMappings;
};

// All that actions can reach.
struct AudioActionAccess {
  explicit AudioActionAccess(Engine::Object& resources)
      : playback(resources, dynamicFloats), speech(resources, dynamicFloats) {}

  DynamicFloatStore dynamicFloats;
  PlaybackHandler playback;
  SpeechHandler speech;
};

// Performs, in order, every action that the package maps to the event.
void PerformActions(const AudioPackage& package, AudioEvent event, const EventValue& value,
                    const ObjectRef& associatedObject, AudioActionAccess& access);

}  // namespace Corvendale::Audio
