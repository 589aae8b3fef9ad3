/*
 * Carries decoded frames between threads by passing small slots that name a buffer by its id,
 * while the pixels stay where they are. The stream gets slots from the pool, the pool asks the
 * manager for a buffer when it has none free, and a dropped or recycled slot goes back to the
 * pool. The pool's lock is taken before the manager's, never the other way round, and the stream
 * lets go of its own before it turns to the pool.
 */
#include "video/pipeline/frames.h"

#include "core/logging/logger.h"

namespace Corvendale::Video {

namespace {

const Logger kManagerLog("NativeBufferManager");
const Logger kPoolLog("BufferPool");

constexpr int kLongestSidePixels = 8192;

}  // namespace

bool IsWholeFrame(int width, int height, std::size_t byteCount) {
  const auto fits = [](int side) { return side > 0 && side <= kLongestSidePixels; };
  // The sides are checked first, so the product cannot overflow. With a four-byte pixel, 1920x1080
  // must come with exactly 8,294,400 bytes.
  return fits(width) && fits(height) && byteCount == sizeof(Engine::Pixel) * width * height;
}

std::optional<int> NativeBufferManager::TryCreate(std::size_t pixelCount) {
  NativeAllocation allocation{{.size = pixelCount * sizeof(Engine::Pixel)}};
  try {
    // Filled before the lock is taken, so other threads need not wait while a large buffer is
    // zeroed.
    allocation.buffer.resize(pixelCount);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const std::scoped_lock lock(mutex);
  allocations.emplace(currentMaxIndex, std::move(allocation));
  kManagerLog.Info("Allocated buffer {}", currentMaxIndex);
  return currentMaxIndex++;
}

FrameBuffer* NativeBufferManager::TryGet(int id, std::string_view toucher) {
  const std::scoped_lock lock(mutex);
  const auto found = allocations.find(id);
  if (found == allocations.end()) {
    kManagerLog.Error("Failed to find buffer {}", id);
    return nullptr;
  }
  found->second.info.lastTouchedBy = toucher;
  // Usable after the lock is gone because a std::map does not move its entries when others are
  // added or erased.
  return &found->second.buffer;
}

bool NativeBufferManager::TryDelete(int id) {
  const std::scoped_lock lock(mutex);
  if (allocations.erase(id) == 0) {
    kManagerLog.Error("Failed to find buffer {} for deletion", id);
    return false;
  }
  kManagerLog.Info("Deleted buffer {}", id);
  return true;
}

std::vector<NativeAllocationInfo> NativeBufferManager::DumpStats() const {
  const std::scoped_lock lock(mutex);
  std::vector<NativeAllocationInfo> list;
  list.reserve(allocations.size());
  for (const auto& [id, allocation] : allocations) list.push_back(allocation.info);
  return list;
}

VideoFrame BufferPool::Get(int requestedWidth, int requestedHeight) {
  std::unique_lock lock(mutex);
  // Slots of the old size that are still out are not touched here; Return deletes them when they
  // come back.
  if (requestedWidth != width || requestedHeight != height) {
    kPoolLog.Info("Pool buffer size needs to change");
    width = requestedWidth;
    height = requestedHeight;
    CleanUp();
  }
  if (!objects.empty()) {
    const VideoFrame frame = objects.back();
    objects.pop_back();
    return frame;
  }
  lock.unlock();
  const auto id = buffers.TryCreate(static_cast<std::size_t>(requestedWidth) * requestedHeight);
  if (!id) kPoolLog.Error("Failed to allocate new buffer");
  // Ids start at 1, so TryGet finds nothing under 0, and that is where the caller learns of the
  // failure.
  return {requestedWidth, requestedHeight, id.value_or(0)};
}

void BufferPool::Return(const VideoFrame& item) {
  const std::scoped_lock lock(mutex);
  if (item.width != width || item.height != height) {
    kPoolLog.Info("Buffer incompatible with pool, deleting buffer");
    buffers.TryDelete(item.bufferId);
    return;
  }
  // A full list is emptied whole, not trimmed, which leaves just the slot now returned.
  if (objects.size() > kMostFreeSlots) CleanUp();
  objects.push_back(item);
}

void BufferPool::CleanUp() {
  kPoolLog.Info("Clearing out the buffer pool");
  for (const VideoFrame& frame : objects) buffers.TryDelete(frame.bufferId);
  objects.clear();
}

void FrameStream::PushFrame(const VideoFrame& frame) {
  DropOldestOf(kMaxSize);
  const std::scoped_lock lock(mutex);
  waiting.push_back(frame);
}

std::optional<VideoFrame> FrameStream::TryGetFrame() { return TakeOldestOf(1); }

void FrameStream::CleanUp() {
  while (DropOldestOf(1)) {
  }
}

std::size_t FrameStream::Count() const {
  const std::scoped_lock lock(mutex);
  return waiting.size();
}

// `atLeast` must be 1 or more, since an empty vector has no front.
std::optional<VideoFrame> FrameStream::TakeOldestOf(std::size_t atLeast) {
  const std::scoped_lock lock(mutex);
  if (waiting.size() < atLeast) return std::nullopt;
  const VideoFrame oldest = waiting.front();
  waiting.erase(waiting.begin());
  return oldest;
}

bool FrameStream::DropOldestOf(std::size_t atLeast) {
  const auto oldest = TakeOldestOf(atLeast);
  if (!oldest) return false;
  ++dropCount;
  bufferPool.Return(*oldest);
  return true;
}

}  // namespace Corvendale::Video
