#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "video/pipeline/statistics.h"
#include "video/pipeline/video_launcher.h"

namespace Corvendale::Video {

// Lets one launcher at a time own the video pipeline, and carries frames and statistics from GStreamer's threads to
// the main thread, to which its operations belong.
class GstreamerPipelineCoordinator {
 public:
  using InteractorFactory = std::function<std::unique_ptr<GstreamerInteractor>(GstreamerInteractor::Callbacks)>;

  // With the binding that the user's settings choose.
  GstreamerPipelineCoordinator();
  explicit GstreamerPipelineCoordinator(const InteractorFactory& makeInteractor);
  ~GstreamerPipelineCoordinator() { Dispose(); }

  // These four log an error and change nothing while another launcher is active.
  bool ActivateVideoLauncher(IVideoLauncher& launcher);
  // Leaves the pipeline running. On return the launcher is called no more.
  bool DeactivateVideoLauncher(IVideoLauncher& launcher);
  void Launch(const PipelineStrings& strings, const IVideoLauncher& launcher);
  void StopPipeline(const IVideoLauncher& launcher);
  bool IsActive(const IVideoLauncher& launcher) const { return activeLauncher == &launcher; }
  // Whole frames from every pipeline so far. Any thread.
  std::uint64_t FramesReceived() const { return framesReceived.load(std::memory_order_relaxed); }

  FrameCounts GetVideoStats() const { return gstreamerInteractor->GetFrameCounts(); }
  std::string GetRtpStats() const { return gstreamerInteractor->GetRtpStats(); }
  std::vector<NativeAllocationInfo> GetMemoryStats() const { return nativeBufferManager.DumpStats(); }

  // Both give what has come since the last call, oldest first.
  std::vector<StateChangeMessage> TakeStateChanges();
  std::vector<PolledVideoStats> TakePolledStats() { return std::exchange(polledVideoStatQueue, {}); }

  void Dispose();

  NativeBufferManager nativeBufferManager;
  FrameStream frameStream{nativeBufferManager};

 private:
  GstreamerInteractor::Callbacks MakeCallbacks();
  // Calls `use` with the active launcher, which cannot change meanwhile. False if there is none.
  template <class Use>
  bool WithLauncher(Use use);
  bool NewFrame(int width, int height, ByteView pixels);
  bool ByteBufferSend(int bufferType, ByteView bytes);
  bool StateChanged(std::string_view element, GstState oldState, GstState newState, GstState pending);
  bool CapsDump(std::string_view caps);

  std::string_view ActiveName() const { return activeLauncher != nullptr ? activeLauncher->FullName() : ""; }
  void SetActive(IVideoLauncher* launcher);
  void PollStatistics();
  Task<> WatchPipeline();

  std::mutex launcherMutex;
  IVideoLauncher* activeLauncher = nullptr;  // written by the main thread, under launcherMutex

  std::mutex reportsMutex;  // guards the next two
  std::string capsString;
  std::vector<StateChangeMessage> gstStateQueue;
  std::vector<PolledVideoStats> polledVideoStatQueue;

  std::atomic<bool> firstFrame = true;
  std::atomic<int> incomingFramesCount = 0;
  std::atomic<std::uint64_t> framesReceived = 0;
  std::atomic<int> failedGetFromNativeBuffer = 0;

  std::unique_ptr<GstreamerInteractor> gstreamerInteractor;
  TaskScope watching;
};

}  // namespace Corvendale::Video
