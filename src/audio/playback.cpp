/*
 * Runs sounds and speech on two bounded pools of reusable audio sources. A sound first has to pass
 * the limit of its context; then it, like a speech, takes a free, new or interrupted player and
 * hands it the process. Update needs regular calls: it moves the sources along with their objects,
 * advances the fades and takes back the players that have ended. Players leave busyPlayers only
 * through Release, which keeps the order of age that interrupting relies on.
 */
#include "audio/playback.h"

#include <algorithm>

#include "core/logging/logger.h"

namespace Corvendale::Audio {

namespace {

const Logger kLog("AudioService");

constexpr PlayerPool::Kind kPlayers{
    PlaybackHandler::kMaxNumberOfPlayers, "Player_",
    "Reached max number of audio players. Interrupting the 'oldest' playback with the lowest priority (lower or equal "
    "to the priority of the current playback request).",
    "Did not find any (busy) audio player with a priority lower or equal to the priority of the current playback "
    "request."};

constexpr PlayerPool::Kind kSpeakers{
    SpeechHandler::kMaxNumberOfSpeakers, "Speaker_",
    "Reached max number of audio speakers. Interrupting the 'oldest' speaker with the lowest priority (lower or equal "
    "to the priority of the current speak request).",
    "Did not find any (busy) audio speakers with a priority lower or equal to the priority of the current speak "
    "request."};

}  // namespace

AudioPlayer::AudioPlayer(Engine::Object& parent, const std::string& name, DynamicFloatStore& store)
    : source(parent.AddChild(name + "_AudioSource").Add<Engine::AudioSource>()), store(store) {
  source->Owner().SetActive(false);
}

void AudioPlayer::Play(AudioProcess next, Asset<Engine::AudioClip> clip) {
  process = std::move(next);
  process.startTime = Engine::Time::Now();
  configuration.emplace(source->settings, store, *process.sound, process.associatedObject);
  // The clip goes in after the configuration, whose constructor overwrites all the settings.
  source->settings.clip = std::move(clip);

  const bool fadesIn = process.options.fadeInTime > 0;
  // A fade-in of 0.5 s starts at phase 0 with a speed of 2 per second. A speed of 0 means that no
  // fade is running.
  fadePhase = fadesIn ? 0 : 1;
  fadeSpeed = fadesIn ? 1 / process.options.fadeInTime : 0;
  configuration->SetFadePhase(fadePhase);

  // Without an object the source returns to the origin, as a reused one would otherwise stay where
  // its last process left it.
  source->Owner().SetPosition(process.associatedObject ? process.associatedObject->Position() : Engine::kZero);
  source->Owner().SetActive(true);
  source->Play(process.options.delay);
}

// Goes on from the current phase: at phase 0.5, a fade of 2 s is over after 1 s. Without a time
// the phase drops to 0, and the speed of -1 keeps the next UpdateProcess from taking the process
// for a steady one.
void AudioPlayer::FadeOut(float seconds) {
  fadeSpeed = seconds > 0 ? -1 / seconds : -1;
  if (seconds <= 0) fadePhase = 0;
}

bool AudioPlayer::UpdateProcess(float deltaSeconds) {
  if (!source->IsPlaying()) return false;
  if (process.associatedObject) source->Owner().SetPosition(process.associatedObject->Position());
  // The flag lets the automatic fade start only once. Otherwise each update would set the speed
  // again and undo that of a later Stop.
  if (!hasBeenAutoStopped && ShouldAutoStop()) {
    hasBeenAutoStopped = true;
    FadeOut(process.options.autoStopFadeOutTime);
  }
  if (fadeSpeed == 0) return true;

  fadePhase = Engine::Clamp01(fadePhase + fadeSpeed * deltaSeconds);
  configuration->SetFadePhase(fadePhase);
  // Clamp01 ends a fade at exactly 1 or 0, so these comparisons hold.
  if (fadeSpeed > 0 && fadePhase == 1) fadeSpeed = 0;
  return fadeSpeed >= 0 || fadePhase > 0;
}

bool AudioPlayer::ShouldAutoStop() const {
  const AutoStopType type = process.options.autoStopType;
  const Engine::Object* object = process.associatedObject.Get();
  // A destroyed object, or none at all, stops every type but None. WhenAssociatedObjectNull
  // therefore needs no test below.
  if (object == nullptr) return type != AutoStopType::None;
  return (type == AutoStopType::WhenAssociatedObjectInactiveSelf && !object->IsActiveSelf()) ||
         (type == AutoStopType::WhenAssociatedObjectInactiveInHierarchy && !object->IsActiveInHierarchy());
}

void AudioPlayer::Reset() {
  source->Stop();
  source->Owner().SetActive(false);
  // Drops the subscriptions to dynamic floats too. The fade fields can stay, as Play sets both.
  configuration.reset();
  process = {};
  hasBeenAutoStopped = false;
}

PlayerPool::PlayerPool(const Kind& kind, Engine::Object& parent, DynamicFloatStore& store)
    : kind(kind), parent(parent), store(store) {}

AudioPlayer* PlayerPool::Take(ProcessPriority priority) {
  // A deque that grows at its end leaves its elements in place, so the pointers in the other two
  // lists stay valid.
  if (freePlayers.empty() && allPlayers.size() < kind.size) {
    const std::string name = fmt::format("{}{}", kind.namePrefix, allPlayers.size());
    freePlayers.push_back(&allPlayers.emplace_back(*parent, name, store));
  }
  if (freePlayers.empty()) {
    kLog.Debug("{}", kind.interruptingText);
    const auto priorityOf = [](const AudioPlayer* player) { return player->Process().options.priority; };
    // The first of equal elements wins and the oldest comes first: of High, Normal, Normal, the
    // second is interrupted. A request also displaces its own priority, so only a Normal one among
    // all High players is refused.
    const AudioPlayer* victim = *std::ranges::min_element(busyPlayers, {}, priorityOf);
    if (priorityOf(victim) > priority) {
      kLog.Warning("{}", kind.refusedText);
      return nullptr;
    }
    Release([victim](const AudioPlayer& player) { return &player == victim; });
  }
  // Busy from here on, though with an empty process until the caller's Play.
  busyPlayers.push_back(freePlayers.front());
  freePlayers.pop_front();
  return busyPlayers.back();
}

// With a fade, the players stay busy until an Update finds it finished. Without one, they are free
// on return.
void PlayerPool::Stop(const ProcessFilter& matches, float fadeOutSeconds) {
  Release([&](AudioPlayer& player) {
    if (!matches(player.Process())) return false;
    player.FadeOut(fadeOutSeconds);
    return fadeOutSeconds <= 0;
  });
}

void PlayerPool::Update(float deltaSeconds) {
  Release([deltaSeconds](AudioPlayer& player) { return !player.UpdateProcess(deltaSeconds); });
}

int PlayerPool::Count(const ProcessFilter& matches) const {
  return static_cast<int>(std::ranges::count_if(busyPlayers, std::cref(matches), &AudioPlayer::Process));
}

void PlayerPool::Release(const std::function<bool(AudioPlayer&)>& isDone) {
  // The predicate runs once per player, so isDone may change the player, as it does in Stop and
  // Update. It must not touch the pool's lists.
  std::erase_if(busyPlayers, [&](AudioPlayer* player) {
    if (!isDone(*player)) return false;
    player->Reset();
    freePlayers.push_back(player);
    return true;
  });
}

PlaybackHandler::PlaybackHandler(Engine::Object& parent, DynamicFloatStore& store)
    : PlayerPool(kPlayers, parent, store) {}

void PlaybackHandler::Play(AudioProcess process) {
  // Checked before Take, which could interrupt another playback in vain.
  if (!IsNewPlaybackAllowed(process)) return;
  AudioPlayer* player = Take(process.options.priority);
  if (player == nullptr) return;
  // Chosen once a player is certain, so that a refused request uses up no clip, and before the
  // move empties process.
  auto clip = NextClip(process.sound);
  player->Play(std::move(process), std::move(clip));
}

bool PlaybackHandler::IsNewPlaybackAllowed(const AudioProcess& process) const {
  if (!process.limitContext) return true;
  const PlaybackLimitContext& limit = *process.limitContext;
  const auto counts = [&](const AudioProcess& other) {
    const double age = Engine::Time::Now() - other.startTime;
    // Without a time limit the age is compared with itself, so every age counts. With 0.5 s and a
    // maximum of 1, a playback begun 0.3 s ago blocks the new one, but one begun 0.6 s ago does
    // not.
    return other.limitContext == process.limitContext && (!limit.perPlayableAsset || other.sound == process.sound) &&
           (!limit.perAssociatedObject || other.IsAssociatedWith(process.associatedObject)) &&
           age <= limit.playbackMaxCountTimeSeconds.value_or(age);
  };
  return Count(counts) < limit.maximumSimultaneousPlaybacks;
}

Asset<Engine::AudioClip> PlaybackHandler::NextClip(const Asset<Sound>& sound) {
  if (sound->audioClips.empty()) return nullptr;
  // The record is made on first use and kept, so the selection carries on from one playback to the
  // next. It needs a clip, hence the check above.
  return sound->audioClips[clipSelectionRegistry.try_emplace(sound, sound).first->second.NextClipIndex()];
}

SpeechHandler::SpeechHandler(Engine::Object& parent, DynamicFloatStore& store) : PlayerPool(kSpeakers, parent, store) {}

void SpeechHandler::Speak(std::string_view text, AudioProcess process) {
  AudioPlayer* speaker = Take(process.options.priority);
  if (speaker == nullptr) return;
  speaker->Play(std::move(process), nullptr);
  kLog.Debug("'Speaking' text to speech \"{}\"\n(Actual speech synthesis is only available in a UWP build)", text);
}

}  // namespace Corvendale::Audio
