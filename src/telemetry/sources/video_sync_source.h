#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/net/bytes.h"
#include "telemetry/telemetry_source.h"

namespace Corvendale::Telemetry {

// The demo's source: replays a recorded flight as if it were happening now. It runs at the recorded pace until the
// drone starts recording video; from there the frames of the demo video set the pace. Main thread only.
class TelemetrySourceVideoSync final : public ITelemetrySource {
 public:
  TelemetrySourceVideoSync();
  ~TelemetrySourceVideoSync() override;

  // Ends any replay and takes this recording, giving all its entity values one fresh id. Throws at a malformed record
  // and keeps those before it.
  void Load(ByteView telemetryFile);

  // Starts from the beginning. The envelopes that are due at once are raised before it returns.
  void Play();
  void Stop();
  // Raises the envelopes recorded before this point of the video, in seconds.
  void FrameAvailable(double playbackTime);
  // The video has ended: starts again from the beginning, unless stopped.
  void LoopPointReached();
  // Puts the drone on the ground at its first position, with timestamps that reach ten seconds ahead.
  void GoBackToBeginning();

  // Writes each stretch from arming to disarming that lies ahead to "<index of its first envelope>.bytes" in `folder`.
  void SplitFile(const std::filesystem::path& folder);

  // True when the video should start from its beginning, false when it should stop.
  Signal<bool> droneRecordingCallback;

 private:
  enum class Phase { Idle, FreeRunning, Video };

  void Enter(Phase next);
  Task<> RunFreely();
  void HandOverToVideo();
  void RaiseNext(std::uint64_t timestamp);

  std::vector<DataEnvelope> data;
  std::size_t index = 0;          // of the next envelope to raise
  double recordingStartTime = 0;  // the recorded time at which the video begins, in Unix milliseconds
  Phase phase = Phase::Idle;
  std::uint64_t phasesEntered = 0;  // tells a loop that a subscriber has ended its phase
  TaskScope freeRun;
};

}  // namespace Corvendale::Telemetry
