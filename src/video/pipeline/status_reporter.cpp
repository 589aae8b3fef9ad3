/*
 * Keeps the newest pipeline state and statistics and, while the video is connected, logs them and
 * compares them with those of the previous report. Collect empties the coordinator's queues frame
 * by frame; Report is started and cancelled by connection events and reads what Collect has
 * stored. Both belong to the main thread, so the state they share has no lock.
 */
#include "video/pipeline/status_reporter.h"

#include "core/async/dispatcher.h"
#include "core/logging/logger.h"
#include "services/events/video_events.h"
#include "services/services.h"
#include "video/pipeline/pipeline_coordinator.h"

namespace Corvendale::Video {

namespace {

const Logger kLog("VideoStatusReporter");

constexpr Duration kStatLoggingPeriod = 10s;
constexpr std::uint64_t kKilo = 1024;
constexpr std::uint64_t kMega = kKilo * kKilo;

}  // namespace

VideoStatusReporter::VideoStatusReporter() { collecting.Start(Collect()); }

void VideoStatusReporter::Dispose() {
  // The subscription goes first, since an event after the cancelling could start Report again.
  connection.Dispose();
  collecting.Cancel();
  reporting.Cancel();
}

Task<> VideoStatusReporter::Collect() {
  co_await Yield();
  auto& coordinator = Services::Get<GstreamerPipelineCoordinator>();
  connection = Services::EventBus<VideoConnectionStateEvent>().OnEvent([this](const VideoConnectionStateEvent& event) {
    SetConnected(event.State == VideoConnectionStateEvent::ConnectionStates::Connected);
  });
  for (;;) {
    // Both lists run oldest first, so the newest entry is the one that stays.
    for (const StateChangeMessage& change : coordinator.TakeStateChanges()) state = change.newState;
    for (PolledVideoStats& stats : coordinator.TakePolledStats()) current = std::move(stats);
    co_await Yield();
  }
}

// A repeated connected event changes nothing, so a running report keeps its beat and its previous
// figures.
void VideoStatusReporter::SetConnected(bool connected) {
  if (!connected) {
    kLog.Info("Video disconnected");
    reporting.Cancel();
  } else if (!reporting.IsRunning()) {
    kLog.Info("Video connected");
    reporting.Start(Report());
  }
}

Task<> VideoStatusReporter::Report() {
  PolledVideoStats previous;
  // Against the empty `previous`, bytes left from an earlier connection would pass for newly
  // received ones.
  current.rtpStats = {};
  current.memoryStats = {};
  for (Instant due = Clock::Now();;) {
    co_await DelayUntil(due += kStatLoggingPeriod);
    // A launch polls on the same beat: let that poll be taken and collected first.
    co_await Yield();
    co_await Yield();
    // `previous` is left alone too, so the next report compares with the last one that was made.
    if (state == GstState::NotStarted) continue;
    LogStatus();
    WarnOfLosses(std::exchange(previous, current));
  }
}

void VideoStatusReporter::LogStatus() const {
  // These names follow the member order of PolledVideoStats.
  const auto& [caps, frames, rtp, memory] = current;
  kLog.Info(
      "Video pipeline state: {}\n"
      "format: {} profile: {} level: {} width: {} height: {} framerate: {}\n"
      "Received {} keyframes and {} P-frames in total\n"
      "Received {} MB of network data in total at {} kbps bitrate with {} ms jitter\n"
      "Total of {} MB allocated for {} video buffer(s)",
      NameOf(state), caps.format, caps.profile, caps.level, caps.width, caps.height, caps.framerate, frames.keyframes,
      frames.pFrames, rtp.bytesReceived / kMega, rtp.bitrate / kKilo, rtp.jitter, memory.totalBytesAllocated / kMega,
      memory.allocationCount);
}

// The first chain names only the earliest stage that failed, since missing bytes also explain
// missing frames.
void VideoStatusReporter::WarnOfLosses(const PolledVideoStats& previous) const {
  if (current.rtpStats.bytesReceived == previous.rtpStats.bytesReceived) {
    kLog.Warning("No new data received from network");
  } else if (current.frameCounts == previous.frameCounts) {
    kLog.Warning("No new frames received");
  } else if (current.frameCounts.keyframes == 0) {
    kLog.Warning("No keyframe received");
  }
  if (current.frameCounts.droppedFrames > previous.frameCounts.droppedFrames) {
    kLog.Warning("Pipeline dropped {} frame(s)",
                 current.frameCounts.droppedFrames - previous.frameCounts.droppedFrames);
  }
  // Widened first, because the totals are signed and their difference can exceed 32 bits. From -2
  // to 3 it is 5 lost packets; a falling total gives no warning.
  if (const auto lost = std::int64_t{current.rtpStats.packetsLost} - previous.rtpStats.packetsLost; lost > 0) {
    kLog.Warning("Network lost {} packet(s)", lost);
  }
}

}  // namespace Corvendale::Video
