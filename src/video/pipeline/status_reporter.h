#pragma once

#include "core/async/signal.h"
#include "core/async/task.h"
#include "video/pipeline/statistics.h"

namespace Corvendale::Video {

// Logs the video's state every ten seconds while it is connected, and warns of what failed to arrive.
class VideoStatusReporter {
 public:
  // It starts in the next frame, when the services are complete.
  VideoStatusReporter();

  void Dispose();

 private:
  Task<> Collect();
  void SetConnected(bool connected);
  Task<> Report();
  void LogStatus() const;
  void WarnOfLosses(const PolledVideoStats& previous) const;

  GstState state = GstState::NotStarted;
  PolledVideoStats current;
  Subscription connection;
  TaskScope reporting;
  TaskScope collecting;
};

}  // namespace Corvendale::Video
