/*
 * Builds the package that maps each cue to its actions, and hangs it on a new child of the given
 * parent. Notice and Touch cover the cues that just play a clip, while the slider tick and the
 * rotors also need a dynamic float, set by a cue and read by the sound. The clips are read and
 * decoded while the package is being built, so nothing is loaded when a cue comes.
 */
#include "audio/scene/audio_scene.h"

#include "audio/audio_components.h"
#include "audio/audio_package.h"
#include "audio/cues.h"
#include "engine/assets/assets.h"

namespace Corvendale::Audio {

namespace {

using Action::DynamicFloatSetValue;
using Action::Play;
using Action::StopPlayback;
using Engine::Curve;

// The result is const: whatever an asset needs has to be set before it is shared.
template <class T>
Asset<T> Share(T asset) {
  return std::make_shared<const T>(std::move(asset));
}

Asset<Engine::AudioClip> Clip(const std::string& name) {
  return Share(Engine::DecodeWav(Engine::ReadAsset("sounds/" + name + ".wav")));
}

// At most one playback of each sound within this time, so that a burst of events is one sound and not a din.
Asset<PlaybackLimitContext> OncePer(double seconds) {
  // Each call makes a context of its own, so cues do not use up each other's limit, even where
  // they play the same clip.
  return Share(PlaybackLimitContext{.perPlayableAsset = true, .playbackMaxCountTimeSeconds = seconds});
}

// Heard in the head, wherever the pilot looks.
Play Notice(const std::string& clip, float volumeDb, ProcessPriority priority) {
  return {Share(Sound{.audioClips = {Clip(clip)}, .volume = {volumeDb}}), OncePer(0.5), {.priority = priority}};
}

// Heard from where the hand acts.
Play Touch(const std::string& clip, float volumeDb, Level pitch = {}) {
  // The blend of 0.6 keeps the sound partly independent of position. With no Doppler effect, a
  // moving hand does not bend the pitch.
  const auto nearby = Share(SpatialSetup{.spatialBlend = 0.6F, .dopplerLevel = 0, .minDistance = 2});
  return {
      Share(Sound{.audioClips = {Clip(clip)}, .volume = {volumeDb}, .pitch = std::move(pitch), .spatialSetup = nearby}),
      OncePer(0.03)};
}

// The pitch is read once, at the start of the playback, so the position has to be set before Touch
// plays. Position 0.5 gives 1 semitone up, halfway between -5 and 7.
void AddSliderTick(AudioPackage& package) {
  const auto position = Share(AudioDynamicFloat{});
  const Level rising{.dynamicFloat = position,
                     .mappingCurve = Curve::Linear({{0, -5}, {1, 7}}),
                     .evaluationType = DynamicFloatEvaluationType::OnPlaybackStart};
  package.eventMappings.push_back({Cues::kSliderTick, {DynamicFloatSetValue{position}, Touch("tick", -16, rising)}});
}

void AddRotors(AudioPackage& package) {
  constexpr float kFadeSeconds = 0.6F;
  // This one asset sits both in the sound and in the speed cue below, which is what links them.
  // Its value is kept for each associated object, so every drone has its own speed.
  const auto speed = Share(AudioDynamicFloat{});
  // Both levels follow the speed while the loop plays. The curve adds to the base: the volume goes
  // from -30 dB at speed 0 to -12 dB at 1, and the pitch from -12 to 2 semitones.
  const auto rotors = Share(Sound{
      .audioClips = {Clip("rotors")},
      .loop = true,
      .volume = {.base = -12, .dynamicFloat = speed, .mappingCurve = Curve::Linear({{0, -18}, {1, 0}})},
      .pitch = {.dynamicFloat = speed, .mappingCurve = Curve::Linear({{0, -12}, {1, 2}})},
      .spatialSetup = Share(SpatialSetup{.spatializeByPlugin = true, .spatialBlend = 1, .minDistance = 5}),
  });
  // Also runs before each start, so that a repeated start for the same object crossfades into a
  // new loop and does not add a second one. Loops of other objects go on.
  const StopPlayback stop{rotors, {.associatedWithObject = true}, kFadeSeconds};
  // High priority: it is the oldest sound, and would be the first to be interrupted.
  const Play start{.playableAsset = rotors,
                   .options = {.priority = ProcessPriority::High,
                               .fadeInTime = kFadeSeconds,
                               .autoStopType = AutoStopType::WhenAssociatedObjectInactiveInHierarchy,
                               .autoStopFadeOutTime = kFadeSeconds}};
  package.eventMappings.push_back({Cues::kRotorsStarted, {stop, start}});
  package.eventMappings.push_back({Cues::kRotorsStopped, {stop}});
  package.eventMappings.push_back(
      {Cues::kRotorSpeed, {DynamicFloatSetValue{speed, DynamicFloatValueType::ForAssociatedObject}}});
}

Asset<AudioPackage> StandardPackage() {
  // Each playback draws a pitch up to half a semitone off, so quick repeats do not sound
  // identical.
  const Level varied{.base = {-0.5F, 0.5F}};
  AudioPackage package{
      "Orvane",
      {
          {Cues::kCalibrationDone, {Notice("done", -8, ProcessPriority::Normal)}},
          {Cues::kInfoMessage, {Notice("info", -12, ProcessPriority::Normal)}},
          {Cues::kWarningMessage, {Notice("warning", -5, ProcessPriority::High)}},
          {Cues::kErrorMessage, {Notice("error", -3, ProcessPriority::High)}},
          {Cues::kKey, {Touch("key", -12, varied)}},
          {Cues::kSliderGrabbed, {Touch("grab", -14, {5})}},
          {Cues::kSliderReleased, {Touch("release", -14, {5})}},
          {Cues::kMapGrabbed, {Touch("grab", -12, {-3})}},
          {Cues::kMapReleased, {Touch("release", -12, {-3})}},
          {Cues::kMapTick, {Touch("tick", -20, varied)}},
          {Cues::kMarkerGrabbed, {Touch("grab", -10)}},
          {Cues::kMarkerReleased, {Touch("release", -10)}},
          {Cues::kMarkerDestroyed, {Touch("discard", -10)}},
      },
  };
  // Both add to the package, so they come before it is moved into a const asset.
  AddSliderTick(package);
  AddRotors(package);
  return Share(std::move(package));
}

}  // namespace

void BuildAudioSetup(Engine::Object& parent) {
  parent.AddChild("Audio setup").Add<SceneAudioSetup>().scenePackages = {{StandardPackage()}};
}

}  // namespace Corvendale::Audio
