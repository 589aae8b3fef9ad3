#pragma once

#include <optional>
#include <string>
#include <vector>

#include "audio/dynamic_floats.h"
#include "engine/sound/audio_source.h"

// How a sound is described. Whatever is left unset keeps the audio source's default.
namespace Corvendale::Audio {

// A fixed value, or one drawn anew for every playback: `-6` or `{-1, 1}`.
struct Range {
  Range(float fixed) : min(fixed), max(fixed) {}
  Range(float min, float max) : min(min), max(max) {}

  float min;
  float max;
};

enum class DynamicFloatEvaluationType { ContinouslyWhilePlaying, OnPlaybackStart };

// A volume in decibels or a pitch in semitones, to which a dynamic float can add through a curve.
struct Level {
  Range base = 0;
  Asset<AudioDynamicFloat> dynamicFloat;
  Engine::Curve mappingCurve = Engine::Curve::Linear({{0, 0}, {1, 1}});
  DynamicFloatEvaluationType evaluationType = DynamicFloatEvaluationType::ContinouslyWhilePlaying;
};

// Where a sound seems to come from; see Engine::AudioSettings. One setup can serve many sounds.
struct SpatialSetup {
  Range panStereo = 0;
  bool spatializeByPlugin = false;
  float spatialBlend = 0;
  std::optional<Engine::Curve> spatialBlendCurve;
  float dopplerLevel = 1;
  float spread = 0;
  std::optional<Engine::Curve> spreadCurve;
  Engine::RolloffMode rolloffMode = Engine::RolloffMode::Logarithmic;
  Engine::Curve rolloffCurve = Engine::Curve::Linear({{0, 1}, {1, 0}});  // for RolloffMode::Custom
  float minDistance = 1;
  float maxDistance = 500;
};

enum class CollectionElementSelectionMethod { InOrder, InShuffledOrder, RandomFree, HistoryWeightedRandom };

// Maps a random 0..1 to how recently the chosen clip was heard: mostly to those not heard for long.
Engine::Curve DefaultHistoryWeightCurve();

struct Sound {
  std::vector<Asset<Engine::AudioClip>> audioClips;
  CollectionElementSelectionMethod clipSelectionMethod = CollectionElementSelectionMethod::RandomFree;
  Engine::Curve historyWeightCurve = DefaultHistoryWeightCurve();
  bool loop = false;
  Level volume;
  Level pitch;
  bool mute = false;
  Engine::AudioMixer::Group outputGroup;
  Asset<SpatialSetup> spatialSetup;
};

struct SpeechSetup {
  std::string voiceName = "Microsoft David";
  Sound sound;
};

// Chooses among one sound's clips, and remembers what it chose.
class ClipSelectionRecord {
 public:
  // The sound has at least one clip.
  explicit ClipSelectionRecord(Asset<Sound> sound);
  std::size_t NextClipIndex();

 private:
  Asset<Sound> sound;
  std::vector<std::size_t> clipIndices;  // those just behind the cursor were played last
  std::size_t cursor;
};

// Drives an audio source's settings for the length of one playback: from its sound, its dynamic floats and its fade.
class AudioSourceConfiguration {
 public:
  AudioSourceConfiguration(Engine::AudioSettings& output, DynamicFloatStore& store, const Sound& sound,
                           ObjectRef associatedObject);
  AudioSourceConfiguration(const AudioSourceConfiguration&) = delete;
  AudioSourceConfiguration& operator=(const AudioSourceConfiguration&) = delete;

  // 0 is silent and 1 is full; the volume follows the square.
  void SetFadePhase(float phase);

 private:
  // In the unit of the Level it comes from.
  struct LiveLevel {
    float base = 0;
    float added = 0;
    Subscription following;
  };

  void Follow(const Level& level, LiveLevel& live);
  void Apply();

  Engine::AudioSettings& output;
  DynamicFloatStore& store;
  ObjectRef associatedObject;
  LiveLevel volume;
  LiveLevel pitch;
  float fadePhase = 1;
};

}  // namespace Corvendale::Audio
