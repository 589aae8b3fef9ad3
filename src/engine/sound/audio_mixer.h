#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>

namespace Corvendale::Engine {

// Named groups of sounds, each with one parameter of the same name: its volume in decibels.
class AudioMixer {
 public:
  using Volumes = std::map<std::string, float, std::less<>>;

  // Volumes to move to together. A group that it does not name is at 0 dB.
  struct Snapshot {
    std::shared_ptr<AudioMixer> mixer;
    Volumes volumesDb;
  };

  // Where an audio source is routed. Without a mixer it plays at its own volume.
  struct Group {
    std::shared_ptr<AudioMixer> mixer;
    std::string name;

    float Gain() const;
  };

  // From then on the parameter no longer follows snapshots.
  void SetParameter(const std::string& name, float volumeDb) { fixed[name] = volumeDb; }
  float Parameter(std::string_view name) const;

  // Moves to the weighted mean of the snapshots. Throws unless each has a weight and belongs to this mixer.
  void TransitionTo(std::span<const Snapshot> snapshots, std::span<const float> weights, float seconds);

 private:
  float SnapshotVolume(std::string_view name) const;

  Volumes fixed;
  Volumes from;
  Volumes to;
  double transitionStart = 0;
  float transitionSeconds = 0;
};

float DecibelsToAmplitude(float decibels);
float AmplitudeToDecibels(float amplitude);
float SemitonesToPitchFactor(float semitones);
float PitchFactorToSemitones(float pitchFactor);

}  // namespace Corvendale::Engine
