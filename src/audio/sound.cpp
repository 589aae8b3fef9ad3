/*
 * Turns the description of a sound into the settings of an audio source, and picks which of its
 * clips comes next. A configuration draws its random values once, when it is made; after that,
 * changes of a dynamic float or of the fade go through Apply, which computes volume and pitch
 * afresh from the stored parts.
 */
#include "audio/sound.h"

#include <numeric>

#include "core/logging/logger.h"
#include "core/tools/collections.h"

namespace Corvendale::Audio {

namespace {

using Engine::Clamp01;
using Engine::Curve;
using Method = CollectionElementSelectionMethod;

const Logger kLog("AudioService");

float Draw(const Range& range) {
  return Engine::Lerp(range.min, range.max, std::uniform_real_distribution<float>()(RandomEngine()));
}

// A curve without points is reported and then treated as unset. One that was never set passes
// silently.
std::optional<Curve> UnlessEmpty(const std::optional<Curve>& curve, std::string_view setting) {
  if (!curve || !curve->Keys().empty()) return curve;
  kLog.Error("{} was set to a curve with no points.", setting);
  return std::nullopt;
}

void Configure(Engine::AudioSettings& output, const SpatialSetup& setup) {
  output.panStereo = Draw(setup.panStereo);
  output.spatialize = setup.spatializeByPlugin;
  output.spatialBlend = setup.spatialBlend;
  output.spatialBlendCurve = UnlessEmpty(setup.spatialBlendCurve, "SpatialBlendCurve");
  output.dopplerLevel = setup.dopplerLevel;
  output.spreadDeg = setup.spread;
  output.spreadCurve = UnlessEmpty(setup.spreadCurve, "SpreadCurve");
  output.rolloffMode = setup.rolloffMode;
  if (setup.rolloffMode == Engine::RolloffMode::Custom) {
    output.rolloffCurve = UnlessEmpty(setup.rolloffCurve, "RolloffCurve");
  }
  output.minDistance = setup.minDistance;
  output.maxDistance = setup.maxDistance;
}

}  // namespace

Curve DefaultHistoryWeightCurve() { return Curve({{0, 0, 0, 0}, {1, 0.7F, 1.5F, 0}}); }

// The cursor starts on the last index, so that the first step wraps round to 0. The member sound
// is read here, as the parameter has already been moved from.
ClipSelectionRecord::ClipSelectionRecord(Asset<Sound> sound)
    : sound(std::move(sound)), clipIndices(this->sound->audioClips.size()), cursor(clipIndices.size() - 1) {
  std::iota(clipIndices.begin(), clipIndices.end(), 0);
  Shuffle(clipIndices);
}

std::size_t ClipSelectionRecord::NextClipIndex() {
  const std::size_t count = clipIndices.size();
  const Method method = sound->clipSelectionMethod;
  // Independent draws, so the same clip can come twice in a row.
  if (method == Method::RandomFree) return std::uniform_int_distribution<std::size_t>(0, count - 1)(RandomEngine());

  cursor = (cursor + 1) % count;
  if (method == Method::InShuffledOrder) return clipIndices[cursor];
  // An empty weight curve falls back to playing in order.
  if (method == Method::InOrder || sound->historyWeightCurve.Keys().empty()) return cursor;

  const float recency = Clamp01(sound->historyWeightCurve.Evaluate(Draw({0, 1})));
  // With 4 clips and a recency of 0.6, ahead is 2: the entry two places past the cursor moves to
  // it and is played. The cap matters at recency 1, where 4 steps would lead back to the cursor.
  const std::size_t ahead = std::min(static_cast<std::size_t>(recency * static_cast<float>(count)), count - 1);
  MoveElement(clipIndices, static_cast<int>((cursor + ahead) % count), static_cast<int>(cursor));
  return clipIndices[cursor];
}

AudioSourceConfiguration::AudioSourceConfiguration(Engine::AudioSettings& output, DynamicFloatStore& store,
                                                   const Sound& sound, ObjectRef associatedObject)
    : output(output), store(store), associatedObject(std::move(associatedObject)) {
  // Starts from defaults, so nothing of the source's previous sound remains.
  output = {.loop = sound.loop, .mute = sound.mute, .outputGroup = sound.outputGroup};
  if (sound.spatialSetup) Configure(output, *sound.spatialSetup);
  Follow(sound.volume, volume);
  Follow(sound.pitch, pitch);
  // Follow applies only levels with a dynamic float; this covers the others.
  Apply();
}

void AudioSourceConfiguration::Follow(const Level& level, LiveLevel& live) {
  live.base = Draw(level.base);
  if (!level.dynamicFloat) return;
  if (level.mappingCurve.Keys().empty()) {
    kLog.Error("SetDynamicFloat was called with a mappingCurve with no points.");
    return;
  }
  // The callback outlives this call, so it holds a copy of the level. It points to this object and
  // to live, which is why a configuration cannot be copied.
  const auto refresh = [this, level, &live] {
    live.added = level.mappingCurve.Evaluate(store.Get(level.dynamicFloat, associatedObject));
    Apply();
  };
  refresh();
  if (level.evaluationType == DynamicFloatEvaluationType::ContinouslyWhilePlaying) {
    live.following = store.OnChanged(level.dynamicFloat, refresh);
  }
}

void AudioSourceConfiguration::SetFadePhase(float phase) {
  fadePhase = Clamp01(phase);
  Apply();
}

void AudioSourceConfiguration::Apply() {
  // The clamp comes before the fade, so a level above 0 dB still fades from 1. At -20 dB and phase
  // 0.5 the volume is 0.1 * 0.25 = 0.025.
  output.volume = Clamp01(Engine::DecibelsToAmplitude(volume.base + volume.added)) * fadePhase * fadePhase;
  output.pitch = Engine::SemitonesToPitchFactor(pitch.base + pitch.added);
}

}  // namespace Corvendale::Audio
