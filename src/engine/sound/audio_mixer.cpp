/*
 * Works out the volumes of named groups on demand: nothing is updated per frame, since a running
 * transition is evaluated from the clock whenever Parameter or a group's Gain asks. A fixed volume
 * takes precedence over the snapshots.
 */
#include "engine/sound/audio_mixer.h"

#include <cmath>
#include <numeric>
#include <stdexcept>

#include "engine/math/scalar.h"
#include "engine/scene/frame.h"

namespace Corvendale::Engine {

namespace {

constexpr float kDecibelsPerDecade = 20;
constexpr float kSemitonesPerOctave = 12;

float VolumeIn(const AudioMixer::Volumes& volumes, std::string_view name) {
  const auto found = volumes.find(name);
  return found != volumes.end() ? found->second : 0;
}

}  // namespace

float AudioMixer::Group::Gain() const { return mixer ? DecibelsToAmplitude(mixer->Parameter(name)) : 1; }

float AudioMixer::Parameter(std::string_view name) const {
  return fixed.contains(name) ? VolumeIn(fixed, name) : SnapshotVolume(name);
}

// A name missing from either end counts as 0 dB there. Without a duration the transition is at its
// end at once, which also avoids dividing by zero.
float AudioMixer::SnapshotVolume(std::string_view name) const {
  const auto elapsed = static_cast<float>(Time::Now() - transitionStart);
  return Lerp(VolumeIn(from, name), VolumeIn(to, name), transitionSeconds > 0 ? elapsed / transitionSeconds : 1);
}

void AudioMixer::TransitionTo(std::span<const Snapshot> snapshots, std::span<const float> weights, float seconds) {
  const float totalWeight = std::accumulate(weights.begin(), weights.end(), 0.0F);
  if (snapshots.size() != weights.size() || !(totalWeight > 0)) {
    throw std::invalid_argument("Each snapshot needs a weight, and their sum must be positive");
  }
  Volumes target;
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    if (snapshots[i].mixer.get() != this) throw std::invalid_argument("The snapshot belongs to another mixer");
    // Dividing by the sum lets weights have any scale: -20 dB at weight 1 and 0 dB at weight 3
    // give -5 dB.
    for (const auto& [name, volume] : snapshots[i].volumesDb) target[name] += volume * weights[i] / totalWeight;
  }

  // The volumes of this moment become the new start, so interrupting a transition causes no jump.
  // The insertion only adds names that `to` alone has. SnapshotVolume reads `from`, `to` and the
  // times, so they must not change until the loop is done.
  Volumes present = from;
  present.insert(to.begin(), to.end());
  for (auto& [name, volume] : present) volume = SnapshotVolume(name);
  from = std::move(present);
  to = std::move(target);
  transitionStart = Time::Now();
  transitionSeconds = seconds;
}

// -20 dB gives 0.1 and 0 dB gives 1.
float DecibelsToAmplitude(float decibels) { return std::pow(10.0F, decibels / kDecibelsPerDecade); }
float AmplitudeToDecibels(float amplitude) { return kDecibelsPerDecade * std::log10(amplitude); }
float SemitonesToPitchFactor(float semitones) { return std::exp2(semitones / kSemitonesPerOctave); }
float PitchFactorToSemitones(float pitchFactor) { return kSemitonesPerOctave * std::log2(pitchFactor); }

}  // namespace Corvendale::Engine
