/*
 * Replays a recording in two modes that share one position, `index`. RunFreely raises envelopes at
 * the recorded intervals until one reports video recording; HandOverToVideo then leaves the
 * position there, and FrameAvailable raises what the video has passed. LoopPointReached starts the
 * cycle over. A subscriber may call back in and change the phase, so both loops compare
 * `phasesEntered` after raising and leave `data` and `index` alone once it has changed.
 */
#include "telemetry/sources/video_sync_source.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/async/dispatcher.h"
#include "core/records/wire_conversions.h"
#include "core/tools/files.h"
#include "proto/envelope.pb.h"
#include "telemetry/sources/recording.h"

namespace Corvendale::Telemetry {
namespace {

const Logger kLog("TelemetrySourceVideoSync");

// Between two passes over a recording in which no video starts.
constexpr Duration kWrapPause = 100ms;
constexpr std::uint64_t kLongestGapMs = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kResetRepeats = 10000;
constexpr double kMillisecondsPerSecond = 1000;

bool StartsVideo(const DataEnvelope& envelope) { return envelope.entity_values().values_dji().is_recording_video(); }

bool HasLocation(const DataEnvelope& envelope) { return envelope.entity_values().has_location(); }

bool ReportsArmed(const DataEnvelope& envelope, bool armed) {
  return envelope.vehicle_telemetry().has_is_armed() && envelope.vehicle_telemetry().is_armed() == armed;
}

Duration Gap(std::uint64_t fromMs, std::uint64_t toMs) {
  // Times of 1000 and 1250 give 250 ms; a time that steps back gives 0, where the unsigned
  // difference would wrap to a huge value.
  return std::chrono::milliseconds(toMs > fromMs ? std::min(toMs - fromMs, kLongestGapMs) : 0);
}

// Envelopes that fall due within one frame get different timestamps from this, or the holders would keep only the
// first.
std::uint64_t UnixMillisecondsAt(Instant past) {
  const auto lateness = Clock::Now() - past;
  return static_cast<std::uint64_t>((Clock::UtcNow() - lateness).time_since_epoch() / 1ms);
}

}  // namespace

TelemetrySourceVideoSync::TelemetrySourceVideoSync() = default;
TelemetrySourceVideoSync::~TelemetrySourceVideoSync() = default;

void TelemetrySourceVideoSync::Load(ByteView telemetryFile) {
  // Ends the running loop before the envelopes that it indexes are cleared.
  Enter(Phase::Idle);
  data.clear();
  index = 0;
  const Wire::Id id = ToId(Uuid::Random());
  while (!telemetryFile.empty()) {
    DataEnvelope& envelope = data.emplace_back(TakeRecordedEnvelope(telemetryFile));
    if (envelope.has_entity_values()) *envelope.mutable_entity_values()->mutable_id() = id;
  }
}

void TelemetrySourceVideoSync::Play() {
  if (data.empty()) return;
  kLog.Info("Starting telemetry");
  Enter(Phase::FreeRunning);
  freeRun.Start(RunFreely());
}

void TelemetrySourceVideoSync::Stop() {
  kLog.Info("Stopping telemetry");
  Enter(Phase::Idle);
}

void TelemetrySourceVideoSync::FrameAvailable(double playbackTime) {
  if (phase != Phase::Video) return;
  // With a video that began at 50,000 ms, a playback time of 2.5 s gives 52,500: an envelope from
  // 52,499 is raised, one from 52,500 waits for a later frame.
  const double threshold = playbackTime * kMillisecondsPerSecond + recordingStartTime;
  // A video that outlasts the recording leaves the drone where it is until the loop point.
  for (const auto entered = phasesEntered; entered == phasesEntered && index < data.size();) {
    if (!(threshold > static_cast<double>(GetTimestamp(data[index])))) return;
    RaiseNext(Clock::UnixMilliseconds());
  }
}

void TelemetrySourceVideoSync::LoopPointReached() {
  // Sent in every phase, and before the test, so a subscriber that calls Stop here prevents the
  // restart.
  droneRecordingCallback.Send(false);
  if (phase == Phase::Idle) return;
  kLog.Info("Video loop point reached, restarting telemetry");
  Play();
}

void TelemetrySourceVideoSync::GoBackToBeginning() {
  const auto first = std::ranges::find_if(data, HasLocation);
  if (first == data.end()) return;
  kLog.Info("Resetting drone location back to beginning");
  DataEnvelope grounded = *first;
  Wire::Altitude& altitude = *grounded.mutable_entity_values()->mutable_altitude();
  altitude.Clear();
  altitude.set_abovegroundlevel(0);
  altitude.set_wgs84(0);
  const std::uint64_t now = Clock::UnixMilliseconds();
  for (std::uint64_t repeat = 0; repeat < kResetRepeats; ++repeat) {
    SetTimestamp(grounded, now + repeat);
    OnData.Send(grounded);
  }
}

void TelemetrySourceVideoSync::SplitFile(const std::filesystem::path& folder) {
  std::optional<std::size_t> armedAt;
  std::string flight;
  for (; index < data.size(); ++index) {
    // An envelope that does not say whether the drone is armed neither opens nor closes a stretch.
    // Armed at 12 and disarmed at 40, `12.bytes` holds both ends; a stretch still open at the end
    // of the data is not written.
    if (!armedAt && ReportsArmed(data[index], true)) armedAt = index;
    if (!armedAt) continue;
    AppendToRecording(flight, data[index]);
    if (!ReportsArmed(data[index], false)) continue;
    WriteFileAtomically(folder / fmt::format("{}.bytes", *armedAt), flight);
    armedAt.reset();
    flight.clear();
  }
  index = 0;
}

void TelemetrySourceVideoSync::Enter(Phase next) {
  phase = next;
  // Counted even when the phase stays the same, as in a second Play, so that an older loop still
  // sees a change.
  ++phasesEntered;
  freeRun.Cancel();
}

Task<> TelemetrySourceVideoSync::RunFreely() {
  const auto entered = phasesEntered;
  for (;;) {
    index = 0;
    // The gaps add up on a schedule, so waking late delays one envelope and not all that follow it.
    Instant due = Clock::Now();
    // Makes the first gap zero, so the first envelope is due at once. Play has made sure that
    // there is one.
    std::uint64_t previous = GetTimestamp(data.front());
    while (index < data.size()) {
      if (StartsVideo(data[index])) {
        HandOverToVideo();
        co_return;
      }
      const std::uint64_t recorded = GetTimestamp(data[index]);
      due += Gap(std::exchange(previous, recorded), recorded);
      if (due > Clock::Now()) co_await DelayUntil(due);
      RaiseNext(UnixMillisecondsAt(due));
      // Has to precede the next use of `data`, which a subscriber may have replaced through Load.
      if (entered != phasesEntered) co_return;
    }
    // With equal timestamps no envelope has to wait, and without this pause the loop would then
    // never give the main thread back.
    co_await Delay(kWrapPause);
  }
}

void TelemetrySourceVideoSync::HandOverToVideo() {
  kLog.Info("Found IsRecordingVideo = true, switching to video sync");
  recordingStartTime = static_cast<double>(GetTimestamp(data[index]));
  Enter(Phase::Video);
  droneRecordingCallback.Send(true);
}

void TelemetrySourceVideoSync::RaiseNext(std::uint64_t timestamp) {
  // A copy, so that the recording keeps its own times for the next pass. The position moves on
  // before the send, so a subscriber that resets it is not overruled.
  DataEnvelope stamped = data[index++];
  SetTimestamp(stamped, timestamp);
  OnData.Send(stamped);
}

}  // namespace Corvendale::Telemetry
