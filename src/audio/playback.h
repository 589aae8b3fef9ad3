#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound.h"

namespace Corvendale::Audio {

struct AudioPackage;

enum class ProcessPriority { Normal, High };

enum class AutoStopType {
  None,
  WhenAssociatedObjectNull,
  WhenAssociatedObjectInactiveSelf,
  WhenAssociatedObjectInactiveInHierarchy,
};

// Caps how many playbacks that name this context run at once. Those that are fading out count.
struct PlaybackLimitContext {
  int maximumSimultaneousPlaybacks = 1;
  bool perPlayableAsset = false;
  bool perAssociatedObject = false;
  std::optional<double> playbackMaxCountTimeSeconds;  // older playbacks no longer count
};

// How a playback or speech begins and ends. Times are in seconds.
struct ProcessOptions {
  ProcessPriority priority = ProcessPriority::Normal;
  float delay = 0;
  float fadeInTime = 0;
  AutoStopType autoStopType = AutoStopType::None;
  float autoStopFadeOutTime = 0;
};

// One playback or speech.
struct AudioProcess {
  Asset<Sound> sound;
  const AudioPackage* package = nullptr;  // for comparing only
  ObjectRef associatedObject;
  Asset<PlaybackLimitContext> limitContext;
  ProcessOptions options;
  double startTime = 0;

  // Absent and destroyed objects all count as the same.
  bool IsAssociatedWith(const ObjectRef& object) const { return associatedObject.Get() == object.Get(); }
};

using ProcessFilter = std::function<bool(const AudioProcess&)>;

// One audio source, which runs one process after another.
class AudioPlayer {
 public:
  AudioPlayer(Engine::Object& parent, const std::string& name, DynamicFloatStore& store);

  // Without a clip the process ends at the next update.
  void Play(AudioProcess next, Asset<Engine::AudioClip> clip);
  void FadeOut(float seconds);
  // False once the process has ended.
  bool UpdateProcess(float deltaSeconds);
  // Silences the player and forgets its process.
  void Reset();
  const AudioProcess& Process() const { return process; }

 private:
  bool ShouldAutoStop() const;

  Engine::Ref<Engine::AudioSource> source;
  DynamicFloatStore& store;
  AudioProcess process;
  std::optional<AudioSourceConfiguration> configuration;
  float fadePhase = 1;
  float fadeSpeed = 0;  // phase per second; negative while fading out
  bool hasBeenAutoStopped = false;
};

// A bounded set of players, made on demand. When all are busy, a request interrupts the oldest it may.
class PlayerPool {
 public:
  struct Kind {
    std::size_t size;
    std::string_view namePrefix;
    std::string_view interruptingText;
    std::string_view refusedText;
  };

  PlayerPool(const Kind& kind, Engine::Object& parent, DynamicFloatStore& store);

  // Null if every player is busy with something more important.
  AudioPlayer* Take(ProcessPriority priority);
  void Stop(const ProcessFilter& matches, float fadeOutSeconds);
  void Update(float deltaSeconds);
  int Count(const ProcessFilter& matches) const;

 private:
  void Release(const std::function<bool(AudioPlayer&)>& isDone);

  Kind kind;
  ObjectRef parent;
  DynamicFloatStore& store;
  std::deque<AudioPlayer> allPlayers;
  std::deque<AudioPlayer*> freePlayers;
  std::vector<AudioPlayer*> busyPlayers;  // the oldest first
};

// Plays sounds, within their limits.
class PlaybackHandler : public PlayerPool {
 public:
  static constexpr std::size_t kMaxNumberOfPlayers = 30;

  PlaybackHandler(Engine::Object& parent, DynamicFloatStore& store);
  void Play(AudioProcess process);

 private:
  bool IsNewPlaybackAllowed(const AudioProcess& process) const;
  Asset<Engine::AudioClip> NextClip(const Asset<Sound>& sound);

  std::map<Asset<Sound>, ClipSelectionRecord> clipSelectionRegistry;
};

// Speech. This platform has no synthesiser, so the text is only logged.
class SpeechHandler : public PlayerPool {
 public:
  static constexpr std::size_t kMaxNumberOfSpeakers = 3;

  SpeechHandler(Engine::Object& parent, DynamicFloatStore& store);
  void Speak(std::string_view text, AudioProcess process);
};

}  // namespace Corvendale::Audio
