#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/async/wait_list.h"
#include "services/event_property.h"
#include "telemetry/telemetry_source.h"

namespace Corvendale::Telemetry {

// The times from the start of a file at which it reports the drone armed and disarmed.
struct FileStats {
  std::vector<Duration> IsArmedTrueMessageTimes;
  std::vector<Duration> IsArmedFalseMessageTimes;
};

// Plays a recording like a media player: at any speed, in either direction, looping or not. The timestamps it raises
// keep rising when playback jumps back. It reads the file on a thread of its own; all else is for the main thread.
//
// What needs the file throws std::logic_error before IsInitialized, and the four commands also after Dispose.
class TelemetrySourceFilePlayer final : public ITelemetrySource {
 public:
  using Filter = std::function<bool(const DataEnvelope&)>;

  explicit TelemetrySourceFilePlayer(std::filesystem::path pathToTelemetryFile);
  ~TelemetrySourceFilePlayer() override;

  // Ends when the reading has, successfully or not. A file that cannot be read leaves the player without data.
  Task<> Initialization();
  bool IsInitialized() const { return initialized; }
  const std::optional<std::string>& InitializationError() const { return initializationError; }

  bool HasData() const { return NumberOfDataMessages() > 0; }
  std::size_t NumberOfDataMessages() const;
  Duration FileLenghTime() const;
  // For each filter, the times from the start of the envelopes that pass it.
  std::vector<std::vector<Duration>> GetMessageTimesMatching(std::span<const Filter> filters) const;

  void Play();
  void Pause();
  // Pauses and returns to where playback in the current direction begins.
  void Stop();
  void GoToPlaybackTime(Duration time);

  bool IsPlaying() const { return routine != kNoRoutine; }
  bool PlaybackIsForward() const { return PlaybackSpeed.Value() >= 0; }
  const EventProperty<Duration>& PlaybackPositionTime() const { return position; }
  bool Loop() const { return loop; }
  void SetLoop(bool looping);

  void Dispose() override;
  bool IsDisposed() const { return disposed; }

  EventProperty<float> PlaybackSpeed{1};
  Signal<bool> IsPlayingChanged;
  Signal<> LoopPointReached;

 private:
  struct Recording;
  enum class EndCheck { GoOn, Looped, Done };
  // Numbers the runs of the playback loop, so that one can tell that a callback has ended or replaced it.
  using Routine = std::uint64_t;
  static constexpr Routine kNoRoutine = 0;

  static Recording Read(const std::filesystem::path& file, const std::stop_token& stop);
  Task<> Initialize(std::filesystem::path file);
  void Adopt(Recording recording);
  void FinishInitializing();
  void RequireInitialized() const;
  void RequireUsable() const;

  Task<> PlayRoutine(Routine own);
  Task<> PlayUntilDone(Routine own);
  void AdvanceClock(Duration elapsed);
  bool SendIfDue();
  void Send(std::size_t index);
  EndCheck CheckEnd(Routine own);
  void Interrupt(std::string_view request, LogLevel idleLevel);
  void CancelRoutine();
  void MoveTo(Duration time);
  Duration TimeFromStart(const DataEnvelope& envelope) const;

  std::vector<DataEnvelope> data;
  std::uint64_t earliestTimestamp = 0;
  Duration length{};
  bool initialized = false;
  std::optional<std::string> initializationError;
  WaitList awaitingInitialization;

  EventProperty<Duration> position;
  std::size_t positionIndex = 0;  // the next envelope forwards, and one past the next backwards
  std::size_t lastSentIndex = 0;
  std::uint64_t timestampAdjustment = 0;  // milliseconds
  bool loop = false;
  bool disposed = false;
  Routine routine = kNoRoutine;
  Routine routinesStarted = 0;

  std::jthread reader;
  TaskScope reading;
  TaskScope playback;
};

}  // namespace Corvendale::Telemetry
