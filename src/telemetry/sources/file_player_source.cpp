#include "telemetry/sources/file_player_source.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/async/completion.h"
#include "core/records/record.h"
#include "core/records/wire_conversions.h"
#include "core/tools/files.h"
#include "proto/envelope.pb.h"
#include "telemetry/sources/recording.h"

namespace Corvendale::Telemetry {
namespace {

const Logger kLog("TelemetrySourceFilePlayer");

constexpr Duration kIdleWait = 5ms;
constexpr Duration kLengthOfAnInstant = 10ms;
constexpr Duration kShortFile = 20ms;
// Well within what a Duration holds.
constexpr std::uint64_t kLongestFileMs = std::chrono::years(100) / 1ms;

// "00:01:02.5000000"
std::string TimeText(Duration time) {
  const Duration size = std::chrono::abs(time);
  const std::string clock =
      fmt::format("{}{:02}:{:02}:{:02}", time < 0s ? "-" : "", size / 1h, size % 1h / 1min, size % 1min / 1s);
  return size % 1s == 0s ? clock : fmt::format("{}.{:07}", clock, size % 1s / 100ns);
}

std::string RoutineName(std::uint64_t routine) { return fmt::format("PlayRoutine with cancellation hash {}", routine); }

}  // namespace

struct TelemetrySourceFilePlayer::Recording {
  std::vector<DataEnvelope> envelopes;
  std::uint64_t earliest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t latest = 0;
};

TelemetrySourceFilePlayer::TelemetrySourceFilePlayer(std::filesystem::path pathToTelemetryFile) {
  reading.Start(Initialize(std::move(pathToTelemetryFile)));
}

TelemetrySourceFilePlayer::~TelemetrySourceFilePlayer() = default;

TelemetrySourceFilePlayer::Recording TelemetrySourceFilePlayer::Read(const std::filesystem::path& file,
                                                                     const std::stop_token& stop) {
  const std::optional<std::string> bytes = ReadFileIfExists(file);
  if (!bytes) throw std::runtime_error(fmt::format("Could not find file '{}'", file.string()));
  Recording recording;
  for (ByteView rest = AsBytes(*bytes); !rest.empty() && !stop.stop_requested();) {
    const std::uint64_t timestamp = GetTimestamp(recording.envelopes.emplace_back(TakeRecordedEnvelope(rest)));
    recording.earliest = std::min(recording.earliest, timestamp);
    recording.latest = std::max(recording.latest, timestamp);
    if (recording.latest - recording.earliest > kLongestFileMs)
      throw std::runtime_error("The file spans over a century");
  }
  return recording;
}

Task<> TelemetrySourceFilePlayer::Initialize(std::filesystem::path file) {
  kLog.Debug("Initializing...");
  kLog.Debug("Starting to parse telemetry file '{}", file.string());
  const Completion<Recording> read;
  reader = std::jthread([read, file](const std::stop_token& stop) {
    try {
      read.Set(Read(file, stop));
    } catch (...) {
      read.Fail(std::current_exception());
    }
  });
  try {
    Adopt(co_await read.Wait());
    kLog.Debug("Initialization done successfully");
  } catch (const std::exception& failure) {
    kLog.Error("Caught exception while trying to parse telemetry file: {}", failure.what());
    kLog.Error("Initialization finished unsuccessfully");
    initializationError = failure.what();
  }
  FinishInitializing();
}

void TelemetrySourceFilePlayer::Adopt(Recording recording) {
  if (recording.envelopes.empty()) {
    kLog.Warning("Done parsing telemetry file but did find any messages");
    return;
  }
  data = std::move(recording.envelopes);
  earliestTimestamp = recording.earliest;
  length = std::chrono::milliseconds(recording.latest - recording.earliest);
  if (length == 0s) length = kLengthOfAnInstant;
  kLog.Debug("Done parsing telemetry file into {} messages. File length (time): {}", data.size(), TimeText(length));
}

void TelemetrySourceFilePlayer::FinishInitializing() {
  initialized = true;
  awaitingInitialization.Resume();
}

Task<> TelemetrySourceFilePlayer::Initialization() {
  if (!initialized) co_await awaitingInitialization.Wait();
}

void TelemetrySourceFilePlayer::RequireInitialized() const {
  if (!initialized) throw std::logic_error("TelemetrySourceFilePlayer is not done initializing");
}

void TelemetrySourceFilePlayer::RequireUsable() const {
  if (disposed) throw std::logic_error("Cannot access a disposed object: TelemetrySourceFilePlayer");
  RequireInitialized();
}

std::size_t TelemetrySourceFilePlayer::NumberOfDataMessages() const {
  RequireInitialized();
  return data.size();
}

Duration TelemetrySourceFilePlayer::FileLenghTime() const {
  RequireInitialized();
  return length;
}

std::vector<std::vector<Duration>> TelemetrySourceFilePlayer::GetMessageTimesMatching(
    std::span<const Filter> filters) const {
  RequireInitialized();
  std::vector<std::vector<Duration>> times;
  for (const Filter& filter : filters) {
    auto& matching = times.emplace_back();
    for (const DataEnvelope& envelope : data) {
      if (filter(envelope)) matching.push_back(TimeFromStart(envelope));
    }
  }
  return times;
}

void TelemetrySourceFilePlayer::Play() {
  RequireUsable();
  if (data.empty()) return kLog.Warning("Got Play request but there is no data to play.");
  if (IsPlaying()) return kLog.Warning("Got a Play request but a PlayRoutine is already running");
  kLog.Debug("Got Play request");
  const Routine started = routine = ++routinesStarted;
  IsPlayingChanged.Send(true);
  playback.Start(PlayRoutine(started));
}

void TelemetrySourceFilePlayer::Pause() { Interrupt("Pause", LogLevel::Warning); }

void TelemetrySourceFilePlayer::Stop() {
  Interrupt("Stop", LogLevel::Debug);
  MoveTo(PlaybackIsForward() ? 0s : length);
}

void TelemetrySourceFilePlayer::GoToPlaybackTime(Duration time) {
  RequireUsable();
  kLog.Debug("Got GoToPlaybackTime request with the time: {}", TimeText(time));
  if (data.empty()) return kLog.Warning("Got GoToPlaybackTime request but no data is loaded.");
  if (time < 0s || time > length) {
    return kLog.Error(
        "Got GoToPlaybackTime request but the specified time ({}) is outside the the time span of the file ({} to {}).",
        TimeText(time), TimeText(0s), TimeText(length));
  }
  MoveTo(time);
}

void TelemetrySourceFilePlayer::SetLoop(bool looping) {
  kLog.Debug("Setting loop to {}", ToString(looping));
  loop = looping;
}

void TelemetrySourceFilePlayer::Dispose() {
  if (std::exchange(disposed, true)) return;
  kLog.Debug("Disposing...");
  if (IsPlaying()) {
    kLog.Debug("Is being disposed. Requesting cancellation of currently running PlayRoutine (cancellation hash {}).",
               routine);
    CancelRoutine();
  }
  reader = {};  // stops and joins
  if (initialized) return;
  reading.Cancel();
  kLog.Debug("Initialization canceled");
  FinishInitializing();
}

void TelemetrySourceFilePlayer::Interrupt(std::string_view request, LogLevel idleLevel) {
  RequireUsable();
  if (!IsPlaying()) {
    return kLog.Write(idleLevel, fmt::format("Got {} request but PlayRoutine does not seem to be running", request));
  }
  kLog.Debug("Got {} request. Requesting cancellation of currently running PlayRoutine (cancellation hash {}).",
             request, routine);
  CancelRoutine();
}

void TelemetrySourceFilePlayer::CancelRoutine() {
  kLog.Debug("Deeming {} to be done because cancel has been requested", RoutineName(routine));
  routine = kNoRoutine;
  playback.Cancel();
  IsPlayingChanged.Send(false);
}

Task<> TelemetrySourceFilePlayer::PlayRoutine(Routine own) {
  kLog.Debug("Starting {}", RoutineName(own));
  try {
    co_await PlayUntilDone(own);
  } catch (const std::exception& failure) {
    kLog.Debug("Caught exception while running {}: {}", RoutineName(own), failure.what());
  }
  if (routine != own) co_return;
  routine = kNoRoutine;
  IsPlayingChanged.Send(false);
}

Task<> TelemetrySourceFilePlayer::PlayUntilDone(Routine own) {
  EndCheck state = CheckEnd(own);
  Instant lastStep = Clock::Now();
  bool passHasWaited = false;
  while (state != EndCheck::Done) {
    const Instant now = Clock::Now();
    AdvanceClock(now - std::exchange(lastStep, now));
    if (routine == own && !SendIfDue()) {
      co_await Delay(kIdleWait);
      passHasWaited = true;
    }
    state = CheckEnd(own);
    // A short file or a high speed would otherwise loop for ever within one frame.
    if (state == EndCheck::Looped && (!std::exchange(passHasWaited, false) || length < kShortFile)) {
      co_await Delay(kIdleWait);
    }
  }
}

void TelemetrySourceFilePlayer::AdvanceClock(Duration elapsed) {
  const double seconds = ToSeconds(elapsed) * PlaybackSpeed.Value();
  if (std::isnan(seconds)) return;
  const double limit = ToSeconds(length + 1s);
  position.Set(
      std::clamp(position.Value() + FromSeconds(std::clamp(seconds, -limit, limit)), Duration::zero(), length));
}

// The index moves before the send, so that a seek by a subscriber stands.
bool TelemetrySourceFilePlayer::SendIfDue() {
  if (PlaybackIsForward()) {
    if (positionIndex == data.size() || position.Value() < TimeFromStart(data[positionIndex])) return false;
    Send(positionIndex++);
  } else {
    if (positionIndex == 0 || position.Value() > TimeFromStart(data[positionIndex - 1])) return false;
    Send(--positionIndex);
  }
  return true;
}

void TelemetrySourceFilePlayer::Send(std::size_t index) {
  try {
    const std::uint64_t recorded = GetTimestamp(data[index]);
    // Twice the step back mirrors the timeline at the envelope sent last.
    if (index < lastSentIndex) timestampAdjustment += 2 * (GetTimestamp(data[lastSentIndex]) - recorded);
    DataEnvelope copy = data[index];
    if (timestampAdjustment != 0) SetTimestamp(copy, recorded + timestampAdjustment);
    OnData.Send(copy);
    lastSentIndex = index;
  } catch (const std::exception& failure) {
    kLog.Error("Caught exception while trying to send DataEnvelope: {}", failure.what());
  }
}

TelemetrySourceFilePlayer::EndCheck TelemetrySourceFilePlayer::CheckEnd(Routine own) {
  if (routine != own) return EndCheck::Done;
  const bool forward = PlaybackIsForward();
  if (forward ? positionIndex < data.size() : positionIndex > 0) return EndCheck::GoOn;
  if (!loop) {
    kLog.Debug("Deeming {} to be done because we have reached the {}", RoutineName(own),
               forward ? "end of the file and we are not looping."
                       : "beginning of the file playing in reverse and we are not looping");
    MoveTo(forward ? 0s : length);
    return EndCheck::Done;
  }
  kLog.Debug("{} reached {}", RoutineName(own),
             forward ? "end of file while looping. Setting playback positions back to the beginning."
                     : "beginning of file while playing backwards and looping. Setting playback positions 'back' to "
                       "the end of the file.");
  MoveTo(forward ? 0s : length);
  LoopPointReached.Send();
  return routine == own ? EndCheck::Looped : EndCheck::Done;
}

void TelemetrySourceFilePlayer::MoveTo(Duration time) {
  const auto isEarlier = [&](const DataEnvelope& envelope) {
    return TimeFromStart(envelope) < std::chrono::floor<std::chrono::milliseconds>(time);
  };
  const auto next = time == length ? data.end() : std::ranges::partition_point(data, isEarlier);
  positionIndex = static_cast<std::size_t>(next - data.begin());
  kLog.Debug("Set PlaybackPositionTime to {}, and playbackPositionIndex to {}", TimeText(time), positionIndex);
  position.Set(time);
}

Duration TelemetrySourceFilePlayer::TimeFromStart(const DataEnvelope& envelope) const {
  return std::chrono::milliseconds(GetTimestamp(envelope) - earliestTimestamp);
}

}  // namespace Corvendale::Telemetry
