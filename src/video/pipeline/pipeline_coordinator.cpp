/*
 * Starts and stops the pipeline for the one active launcher and takes in what the interactor calls
 * back with. Launcher calls run under launcherMutex, state changes and caps wait under
 * reportsMutex for the main thread, and frames are copied into a slot and queued in the frame
 * stream. Launch also starts a watch that polls the statistics and logs the frame counters every
 * ten seconds. A launcher has to be activated before it can launch or stop.
 */
#include "video/pipeline/pipeline_coordinator.h"

#include <cstring>

#include "core/async/dispatcher.h"
#include "core/logging/logger.h"
#include "core/settings/user_data.h"
#include "core/wire/messages.h"
#include "proto/misb.pb.h"
#include "video/gstreamer/secrets.h"

namespace Corvendale::Video {

namespace {

using std::string_view;

const Logger kLog("GstreamerPipelineCoordinator");

constexpr Duration kStatPollingPeriod = 10s;
constexpr std::size_t kMostStateChanges = 100;

std::unique_ptr<GstreamerInteractor> MakeChosenInteractor(GstreamerInteractor::Callbacks callbacks) {
  if (UserDataFile::Load().UseGstreamerGlue) {
    kLog.Info("Using gstreamer glue dll");
    return MakeGstreamerGlue(std::move(callbacks));
  }
  kLog.Info("Using gstreamer directly");
  return MakeGstreamerDirect(std::move(callbacks));
}

}  // namespace

GstreamerPipelineCoordinator::GstreamerPipelineCoordinator() : GstreamerPipelineCoordinator(MakeChosenInteractor) {}

// The callbacks hold `this`. What they use is declared before gstreamerInteractor in the class, so
// it is built earlier and destroyed later; a new member that a callback touches belongs above it
// too.
GstreamerPipelineCoordinator::GstreamerPipelineCoordinator(const InteractorFactory& makeInteractor)
    : gstreamerInteractor(makeInteractor(MakeCallbacks())) {
  // The system's GStreamer finds its plug-ins by itself.
  gstreamerInteractor->Initialize(GstreamerInteractor::DebugLevel::Info, "", {});
}

bool GstreamerPipelineCoordinator::ActivateVideoLauncher(IVideoLauncher& launcher) {
  // Activating the active launcher again succeeds. Reading the pointer without the lock is enough
  // on the main thread, its only writer.
  if (activeLauncher != nullptr && !IsActive(launcher)) {
    kLog.Error("Cannot activate {}, {} is active", launcher.FullName(), ActiveName());
    return false;
  }
  kLog.Info("Activating {}", launcher.FullName());
  SetActive(&launcher);
  return true;
}

bool GstreamerPipelineCoordinator::DeactivateVideoLauncher(IVideoLauncher& launcher) {
  if (!IsActive(launcher)) {
    kLog.Error("Cannot deactivate {}, {} is active", launcher.FullName(), ActiveName());
    return false;
  }
  kLog.Info("Deactivating {}", launcher.FullName());
  SetActive(nullptr);
  return true;
}

// Waits for a callback that is inside the launcher to finish, which is why nothing reaches the old
// launcher afterwards. A launcher that got here from its own callback would wait for itself.
void GstreamerPipelineCoordinator::SetActive(IVideoLauncher* launcher) {
  const std::scoped_lock lock(launcherMutex);
  activeLauncher = launcher;
}

void GstreamerPipelineCoordinator::Launch(const PipelineStrings& strings, const IVideoLauncher& launcher) {
  if (!IsActive(launcher))
    return kLog.Error("{} can't launch pipeline, {} is active", launcher.FullName(), ActiveName());
  gstreamerInteractor->LaunchPipeline(strings);
  incomingFramesCount = 0;
  firstFrame = true;
  watching.Restart(WatchPipeline());
  kLog.Info("Pipeline {} launched by {}", MaskSecrets(strings.pipeline), launcher.FullName());
}

void GstreamerPipelineCoordinator::StopPipeline(const IVideoLauncher& launcher) {
  if (!IsActive(launcher)) return kLog.Error("{} can't stop pipeline, {} is active", launcher.FullName(), ActiveName());
  // The watch ends first, so that no poll asks a pipeline that has been stopped.
  watching.Cancel();
  gstreamerInteractor->StopPipeline();
  kLog.Info("Pipeline stopped by {}", launcher.FullName());
}

std::vector<StateChangeMessage> GstreamerPipelineCoordinator::TakeStateChanges() {
  const std::scoped_lock lock(reportsMutex);
  return std::exchange(gstStateQueue, {});
}

// The destructor calls this as well, so after a Dispose by hand each step runs a second time.
// Frames are cleared last because one delivered after the clearing would stay in the stream.
void GstreamerPipelineCoordinator::Dispose() {
  watching.Cancel();
  gstreamerInteractor->DeInitialize();
  frameStream.CleanUp();
}

void GstreamerPipelineCoordinator::PollStatistics() {
  // The interactor and the buffer manager are asked before the lock is taken, so callbacks that
  // report states or caps wait only for the parsing and the push.
  PolledVideoStats stats{{}, GetVideoStats(), FilterRtpStats(GetRtpStats()), ProcessMemoryStats(GetMemoryStats())};
  const std::scoped_lock lock(reportsMutex);
  stats.videoCaps = FilterVideoCaps(capsString);
  polledVideoStatQueue.push_back(std::move(stats));
}

Task<> GstreamerPipelineCoordinator::WatchPipeline() {
  for (Instant due = Clock::Now();;) {
    PollStatistics();
    // Counting on from the due time keeps the beat: a poll that resumes late, at 10.2 s, is
    // followed by one due at 20 s, not 20.2 s.
    co_await DelayUntil(due += kStatPollingPeriod);
    kLog.Info("received video after encoding: {}, failed gets: {}, frame clean drops: {}",
              incomingFramesCount.exchange(0), failedGetFromNativeBuffer.exchange(0), frameStream.TakeDropCount());
  }
}

// Holding the lock during the call keeps the launcher in place and lets one callback at a time
// through to it.
template <class Use>
bool GstreamerPipelineCoordinator::WithLauncher(Use use) {
  const std::scoped_lock lock(launcherMutex);
  if (activeLauncher != nullptr) use(*activeLauncher);
  return activeLauncher != nullptr;
}

GstreamerInteractor::Callbacks GstreamerPipelineCoordinator::MakeCallbacks() {
  GstreamerInteractor::Callbacks callbacks;
  // Masking comes before the choice of receiver, so launcher and log get the same masked text, and
  // it is done outside the lock.
  callbacks.log = [this](string_view raw) {
    const std::string message = MaskSecrets(raw);
    if (!WithLauncher([&](IVideoLauncher& launcher) { launcher.Log(message); })) kLog.Info("{}", message);
  };
  callbacks.busProgress = [this](string_view element, string_view code, string_view raw, int type) {
    const std::string text = MaskSecrets(raw);
    if (WithLauncher([&](IVideoLauncher& launcher) { launcher.BusProgress(element, code, text, type); })) return;
    kLog.Info("{} {} {} {}", element, code, text, type);
  };
  callbacks.busError = [this](string_view element, string_view raw) {
    const std::string message = MaskSecrets(raw);
    if (WithLauncher([&](IVideoLauncher& launcher) { launcher.BusError(element, message); })) return;
    kLog.Error("{} {}", element, message);
  };
  callbacks.rtpHeaderExtensionDump = [this](int id, int words, const void* data) {
    bool taken = false;
    WithLauncher([&](IVideoLauncher& launcher) { taken = launcher.RtpHeaderExtensionDump(id, words, data); });
    return taken;
  };
  callbacks.sdpDump = [this](string_view sdp) {
    bool taken = false;
    WithLauncher([&](IVideoLauncher& launcher) { taken = launcher.SdpDump(sdp); });
    return taken;
  };
  callbacks.newFrameSize = std::bind_front(&GstreamerPipelineCoordinator::NewFrame, this);
  callbacks.byteBufferSend = std::bind_front(&GstreamerPipelineCoordinator::ByteBufferSend, this);
  callbacks.stateChanged = std::bind_front(&GstreamerPipelineCoordinator::StateChanged, this);
  callbacks.capsDump = std::bind_front(&GstreamerPipelineCoordinator::CapsDump, this);
  return callbacks;
}

bool GstreamerPipelineCoordinator::NewFrame(int width, int height, ByteView pixels) {
  if (pixels.empty()) return true;
  ++incomingFramesCount;
  // The exchange gives true to one frame per reset, so a pipeline whose frames have the wrong size
  // from the start logs that once and not for each frame.
  const bool isFirst = firstFrame.exchange(false);
  if (isFirst) kLog.Info("Pipeline is outputting frames");
  if (!IsWholeFrame(width, height, pixels.size())) {
    if (isFirst) kLog.Error("Dropping frames: {} bytes are no {}x{} BGRA picture", pixels.size(), width, height);
    return false;
  }
  framesReceived.fetch_add(1, std::memory_order_relaxed);
  const VideoFrame frame = frameStream.CreateNewFrame(width, height);
  FrameBuffer* buffer = nativeBufferManager.TryGet(frame.bufferId, "GstreamerPipelineCoordinator");
  if (buffer == nullptr) {
    ++failedGetFromNativeBuffer;
    return false;
  }
  // The slot belongs to this thread until PushFrame, so the copy needs no lock. It fits because
  // IsWholeFrame has matched the byte count and the pool gives out slots of exactly the requested
  // size.
  std::memcpy(static_cast<void*>(buffer->data()), pixels.data(), pixels.size());
  frameStream.PushFrame(frame);
  return true;
}

// Bad input is logged and otherwise ignored; the result is true either way. Parsing is done before
// launcherMutex is taken.
bool GstreamerPipelineCoordinator::ByteBufferSend(int bufferType, ByteView bytes) {
  if (bufferType != kMisb0601BufferType || bytes.empty()) {
    kLog.Warning("Invalid byte buffer. Type {}, size {}", bufferType, bytes.size());
  } else if (Misb0601Value values; ParseMessage(bytes, values)) {
    WithLauncher([&](IVideoLauncher& launcher) { launcher.KlvDump(values); });
  } else {
    kLog.Warning("Failed to parse Misb0601 protobuf value");
  }
  return true;
}

bool GstreamerPipelineCoordinator::StateChanged(string_view element, GstState oldState, GstState newState,
                                                GstState pending) {
  const std::scoped_lock lock(reportsMutex);
  // Bounds the queue when nobody collects. The older changes go together, and the newest is still
  // added, which is the one that tells the current state.
  if (gstStateQueue.size() > kMostStateChanges) gstStateQueue.clear();
  gstStateQueue.push_back({std::string(element), oldState, newState, pending});
  return true;
}

bool GstreamerPipelineCoordinator::CapsDump(string_view caps) {
  const std::scoped_lock lock(reportsMutex);
  capsString = caps;
  return true;
}

}  // namespace Corvendale::Video
