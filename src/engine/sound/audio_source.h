#pragma once

#include <memory>
#include <optional>

#include "engine/animation/curve.h"
#include "engine/scene/component.h"
#include "engine/sound/audio_mixer.h"
#include "engine/sound/sound_output.h"

namespace Corvendale::Engine {

enum class RolloffMode { Logarithmic, Linear, Custom };

// How a source sounds. Curves run over the distance to the head, from 0 to 1 at `maxDistance`.
struct AudioSettings {
  std::shared_ptr<const AudioClip> clip;
  bool loop = false;
  bool mute = false;
  AudioMixer::Group outputGroup;
  float volume = 1;
  float pitch = 1;

  float panStereo = 0;     // -1 left to 1 right; applies to the share that is not spatial
  float spatialBlend = 0;  // 0 in the head to 1 at the object
  std::optional<Curve> spatialBlendCurve;
  bool spatialize = false;  // tells front from back and above from below, not only left from right
  float dopplerLevel = 1;
  float spreadDeg = 0;
  std::optional<Curve> spreadCurve;  // 1 is 360°
  RolloffMode rolloffMode = RolloffMode::Logarithmic;
  std::optional<Curve> rolloffCurve;
  float minDistance = 1;
  float maxDistance = 500;
};

// Plays a clip at its object, as the head hears it. Changes to the settings are heard from the next fixed step.
class AudioSource : public Component {
 public:
  AudioSettings settings;

  // Starts over. Does nothing without a clip.
  void Play(float delaySeconds = 0);
  void Stop();
  // True from Play, through the delay, to the clip's end.
  bool IsPlaying() const { return state != State::Stopped; }

 private:
  enum class State { Stopped, Delayed, Sounding };

  void FixedUpdate() override;
  void OnDisabled() override { Stop(); }
  void Sound();
  Voice::Mix MixAt(const Vec3& fromHead) const;
  float Attenuation(float distance) const;

  State state = State::Stopped;
  double secondsLeft = 0;  // of the delay, then of the clip
  float lastDistance = 0;
  float recedingSpeed = 0;  // m/s, smoothed
  std::unique_ptr<Voice> voice;
};

}  // namespace Corvendale::Engine
