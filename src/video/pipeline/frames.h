#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/render/bitmap.h"

// The way of decoded frames from the streaming thread to the main thread. A slot belongs to one party at a time, and
// only that party touches its buffer. At a steady frame size nothing here allocates.

namespace Corvendale::Video {

// BGRA, top row first, without padding.
using FrameBuffer = std::vector<Engine::Pixel>;

// Whether a frame of this size can be held, and `byteCount` is exactly its pixels.
bool IsWholeFrame(int width, int height, std::size_t byteCount);

// A slot for one frame.
struct VideoFrame {
  int width = 0;
  int height = 0;
  int bufferId = 0;  // 0 if its buffer could not be allocated
};

struct NativeAllocationInfo {
  std::string_view lastTouchedBy;
  std::size_t size = 0;  // bytes
};

// Owns the frame buffers, under ids that are never reused. Any thread.
class NativeBufferManager {
 public:
  // The id of a new zero-filled buffer; nothing if memory has run out.
  std::optional<int> TryCreate(std::size_t pixelCount);
  // Valid until the buffer is deleted; null if there is none. `toucher` must be a literal.
  FrameBuffer* TryGet(int id, std::string_view toucher);
  bool TryDelete(int id);
  std::vector<NativeAllocationInfo> DumpStats() const;

 private:
  struct NativeAllocation {
    NativeAllocationInfo info;
    FrameBuffer buffer;
  };

  mutable std::mutex mutex;  // guards both
  std::map<int, NativeAllocation> allocations;
  int currentMaxIndex = 1;
};

// The free slots of the current frame size. Any thread.
class BufferPool {
 public:
  explicit BufferPool(NativeBufferManager& buffers) : buffers(buffers) {}

  // Another size than before frees the slots of the old one.
  VideoFrame Get(int requestedWidth, int requestedHeight);
  void Return(const VideoFrame& item);

 private:
  static constexpr std::size_t kMostFreeSlots = 10;

  void CleanUp();

  NativeBufferManager& buffers;
  std::mutex mutex;  // guards the rest
  int width = 0;
  int height = 0;
  std::vector<VideoFrame> objects;
};

// The filled slots, oldest first. Any thread.
class FrameStream {
 public:
  static constexpr std::size_t kMaxSize = 10;

  explicit FrameStream(NativeBufferManager& buffers) : bufferPool(buffers) { waiting.reserve(kMaxSize); }

  VideoFrame CreateNewFrame(int width, int height) { return bufferPool.Get(width, height); }
  // Drops the oldest frame if the stream is full.
  void PushFrame(const VideoFrame& frame);
  std::optional<VideoFrame> TryGetFrame();
  void RecycleBuffer(const VideoFrame& frame) { bufferPool.Return(frame); }
  // Drops every waiting frame.
  void CleanUp();

  std::size_t Count() const;
  // The frames dropped since the last call.
  int TakeDropCount() { return dropCount.exchange(0); }

 private:
  std::optional<VideoFrame> TakeOldestOf(std::size_t atLeast);
  bool DropOldestOf(std::size_t atLeast);

  BufferPool bufferPool;
  mutable std::mutex mutex;
  std::vector<VideoFrame> waiting;  // guarded by mutex
  std::atomic<int> dropCount = 0;
};

}  // namespace Corvendale::Video
