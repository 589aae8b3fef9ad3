/*
 * Takes a source from Stopped through an optional delay to Sounding and back, one fixed step at a
 * time. While it sounds, each step measures the object's place relative to the head, derives the
 * Doppler speed from the change in distance, and hands a new mix to the voice. Without a voice the
 * same states are passed through in silence, timed by a countdown.
 */
#include "engine/sound/audio_source.h"

#include <cmath>

#include "engine/scene/scene.h"

namespace Corvendale::Engine {

namespace {

constexpr float kSpeedOfSound = 343;
// Keeps a jump of the object from being heard as a shriek.
constexpr float kFastestDopplerSpeed = 50;
constexpr float kDopplerSmoothing = 0.1F;
// A sound this far round is heard wholly on one side of a stereo pair.
constexpr float kFullPanDeg = 90;

Vec3 FromHead(const Object& object) { return Head().InverseTransformDirection(object.Position() - Head().Position()); }

}  // namespace

// Stopping first ends the previous sound even if there is no clip now. FixedUpdate calls this
// again without a delay once the wait is over.
void AudioSource::Play(float delaySeconds) {
  Stop();
  if (!settings.clip) return;
  state = State::Delayed;
  secondsLeft = delaySeconds;
  if (delaySeconds <= 0) Sound();
}

void AudioSource::Stop() {
  state = State::Stopped;
  voice.reset();
}

void AudioSource::Sound() {
  const Vec3 fromHead = FromHead(Owner());
  state = State::Sounding;
  secondsLeft = settings.clip->Seconds();
  // The first step compares against this distance, so a restart elsewhere is not taken for
  // movement. The speed must be cleared before MixAt, which reads it for the pitch.
  lastDistance = Length(fromHead);
  recedingSpeed = 0;
  voice = Scene::Current().System<SoundOutput>().Play(settings.clip, settings.loop, MixAt(fromHead));
}

void AudioSource::FixedUpdate() {
  if (state == State::Stopped) return;
  if (state == State::Delayed) {
    secondsLeft -= Time::kFixedDelta;
    if (secondsLeft <= 0) Play();
    return;
  }

  const Vec3 fromHead = FromHead(Owner());
  const float distance = Length(fromHead);
  const float speed = (distance - std::exchange(lastDistance, distance)) / Time::kFixedDelta;
  // Each step covers a tenth of the gap: from rest, a steady 10 m/s is taken as 1, then 1.9.
  recedingSpeed =
      Lerp(recedingSpeed, std::clamp(speed, -kFastestDopplerSpeed, kFastestDopplerSpeed), kDopplerSmoothing);
  const Voice::Mix mix = MixAt(fromHead);
  if (voice) voice->Set(mix);

  // The device knows best: after a stall, the catching-up steps must not cut a clip short.
  secondsLeft -= Time::kFixedDelta * mix.pitch;
  // Without a voice the countdown decides, and it runs with the pitch: at pitch 2, a clip of 4
  // seconds ends after 2.
  if (!settings.loop && (voice ? voice->HasEnded() : secondsLeft <= 0)) Stop();
}

Voice::Mix AudioSource::MixAt(const Vec3& fromHead) const {
  const float distance = Length(fromHead);
  const float along = InverseLerp(0, settings.maxDistance, distance);
  const float blend =
      Clamp01(settings.spatialBlendCurve ? settings.spatialBlendCurve->Evaluate(along) : settings.spatialBlend);

  Vec3 towards = Normalized(fromHead);
  // Keeps only how far to the side the sound is and places it in front, at ear height: x = 0.6
  // gives z = 0.8, whether the object is ahead or behind. The maximum guards the root against
  // rounding.
  if (!settings.spatialize) towards = {towards.x, 0, std::sqrt(std::max(0.0F, 1 - towards.x * towards.x))};
  const Vec3 panned = Euler(0, settings.panStereo * kFullPanDeg, 0) * kForward;
  const Vec3 direction = Normalized(Lerp(panned, towards, blend));
  // Receding at 34.3 m/s, fully spatial and at level 1, gives 1.1, which lowers the pitch by that
  // factor. The floor of 0.5 below limits the rise to double when the level is high.
  const float doppler = 1 + recedingSpeed * settings.dopplerLevel * blend / kSpeedOfSound;

  return {
      .gain =
          settings.mute ? 0 : settings.volume * settings.outputGroup.Gain() * Lerp(1.0F, Attenuation(distance), blend),
      .pitch = settings.pitch / std::max(doppler, 0.5F),
      .direction = direction == kZero ? kForward : direction,
      .spreadDeg = settings.spreadCurve ? 360 * Clamp01(settings.spreadCurve->Evaluate(along)) : settings.spreadDeg,
  };
}

// A custom mode without a curve falls through to the logarithmic one. That halves the gain with
// each doubling of the distance beyond `minDistance` (1/4 at 4 m for a minimum of 1 m) and stays
// level from `maxDistance` on, whereas the linear mode reaches 0 there.
float AudioSource::Attenuation(float distance) const {
  if (settings.rolloffMode == RolloffMode::Custom && settings.rolloffCurve) {
    return Clamp01(settings.rolloffCurve->Evaluate(InverseLerp(0, settings.maxDistance, distance)));
  }
  if (settings.rolloffMode == RolloffMode::Linear) {
    return 1 - InverseLerp(settings.minDistance, settings.maxDistance, distance);
  }
  const float heardAt = std::min(distance, settings.maxDistance);
  return heardAt <= settings.minDistance ? 1 : settings.minDistance / heardAt;
}

}  // namespace Corvendale::Engine
