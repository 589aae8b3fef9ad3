#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/async/clock.h"
#include "core/logging/logger.h"
#include "video/gstreamer/interactor.h"

namespace Corvendale::Video {

// What a runner tells its owner. Any may be left empty; exceptions are logged.
struct PipelineCallbacks : GstreamerInteractor::Callbacks {
  // The runner's own messages, which may quote secrets of the description.
  std::function<void(LogLevel level, std::string_view message)> report;
  // The playback time of the frame that follows, on that frame's thread.
  std::function<void(Duration time)> frameTime;
  // True plays the stream again from its start.
  std::function<bool()> endOfStream;
};

struct GstreamerSetup {
  // GStreamer's log is verbose, so this holds only while a pipeline runs. None leaves that log to another runner.
  GstreamerInteractor::DebugLevel debugLevel = GstreamerInteractor::DebugLevel::None;
  std::string pluginPath;
  std::vector<std::string> pluginList;
};

struct PipelineContext;

// Runs one pipeline at a time. Initializing GStreamer, building a pipeline and tearing it down can each take seconds,
// so they happen on the runner's thread, which always works towards the latest request.
class PipelineRunner {
 public:
  explicit PipelineRunner(PipelineCallbacks callbacks, GstreamerSetup setup = {});
  // Stops the pipeline and waits for all its threads.
  ~PipelineRunner();

  // Both silence the previous pipeline at once.
  void Launch(PipelineStrings strings) { Request(std::move(strings)); }
  void Stop() { Request(std::nullopt); }

  FrameCounts Counts() const;
  std::string RtpStats() const;

 private:
  void Request(std::optional<PipelineStrings> strings);
  void Run(const std::stop_token& stop, const GstreamerSetup& setup);

  std::unique_ptr<PipelineContext> context;
  std::mutex mutex;
  std::condition_variable_any requested;
  std::optional<PipelineStrings> wanted;  // guarded by mutex, as are changes of the context's generation
  std::jthread thread;
};

}  // namespace Corvendale::Video
