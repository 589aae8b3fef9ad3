#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/bytes.h"

namespace Corvendale::Video {

// A pipeline description with the names of the elements to tap. An empty name switches that tap off.
struct PipelineStrings {
  std::string pipeline;
  std::string rtspsrcName;   // session description and RTP statistics
  std::string rtpbinName;    // RTP statistics
  std::string rtpdepayName;  // RTP header extensions
  std::string parserName;    // frame counts and caps
  std::string appsinkName;   // decoded BGRA frames
  std::string datasinkName;  // KLV metadata
};

// The layout is part of the bridge library's C interface. The last four come from the latest quality-of-service report.
struct FrameCounts {
  std::uint32_t keyframes = 0;
  std::uint32_t pFrames = 0;
  std::uint64_t runningTime = 0;  // nanoseconds
  std::int64_t jitter = 0;        // nanoseconds
  std::uint64_t processedFrames = 0;
  std::uint64_t droppedFrames = 0;

  bool operator==(const FrameCounts& other) const { return keyframes == other.keyframes && pFrames == other.pFrames; }
};

// From VoidPending on, GStreamer's own numbers.
enum class GstState { NotStarted = -1, VoidPending, Null, Ready, Paused, Playing };

// The one type of byte buffer: a serialized Misb0601Value.
inline constexpr int kMisb0601BufferType = 1;

// The access to GStreamer. One exists at a time. Its operations belong to the main thread and, but for DeInitialize,
// return at once: the work follows on a thread of its own.
class GstreamerInteractor {
 public:
  enum class DebugLevel { None, Error, Warning, Fixme, Info, Debug, Log, Trace, Memdump = 9 };

  // Called on GStreamer's threads, different ones at the same time. Views and pointers last for the call only.
  struct Callbacks {
    std::function<void(std::string_view message)> log;
    std::function<void(std::string_view element, std::string_view code, std::string_view text, int type)> busProgress;
    std::function<void(std::string_view element, std::string_view message)> busError;
    std::function<bool(int width, int height, ByteView pixels)> newFrameSize;
    std::function<bool(int id, int words, const void* data)> rtpHeaderExtensionDump;
    std::function<bool(std::string_view sdp)> sdpDump;
    std::function<bool(std::string_view element, GstState oldState, GstState newState, GstState pending)> stateChanged;
    std::function<bool(std::string_view caps)> capsDump;
    std::function<bool(int bufferType, ByteView bytes)> byteBufferSend;
  };

  virtual ~GstreamerInteractor() = default;

  // `pluginPath` is put before each file name as it is.
  virtual void Initialize(DebugLevel debugLevel, const std::string& pluginPath,
                          const std::vector<std::string>& pluginList) = 0;
  // Stops the pipeline and waits for it; no callback follows.
  virtual void DeInitialize() = 0;
  // Replaces the running pipeline. Failures are logged.
  virtual void LaunchPipeline(const PipelineStrings& strings) = 0;
  virtual void StopPipeline() = 0;
  // Counted across all pipelines.
  virtual FrameCounts GetFrameCounts() = 0;
  // A GStreamer structure as text; empty while no RTP source is known.
  virtual std::string GetRtpStats() = 0;
};

// Runs the pipelines in this library. It delivers no KLV metadata.
std::unique_ptr<GstreamerInteractor> MakeGstreamerDirect(GstreamerInteractor::Callbacks callbacks);
// Runs them through the C interface of the bridge library.
std::unique_ptr<GstreamerInteractor> MakeGstreamerGlue(GstreamerInteractor::Callbacks callbacks);

}  // namespace Corvendale::Video
