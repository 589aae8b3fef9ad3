#include "core/async/completion.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <asio/bind_allocator.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace Corvendale {

namespace {

std::mutex poolMutex;
std::unique_ptr<asio::thread_pool> pool;  // guarded by poolMutex

// Hands out a repeated work's room, which its one posting at a time fits, and anything else from the heap.
template <class T>
struct RoomOf {
  using value_type = T;

  explicit RoomOf(std::byte* room) : room(room) {}
  template <class U>
  explicit(false) RoomOf(const RoomOf<U>& other) : room(other.room) {}

  T* allocate(std::size_t count) {
    if (sizeof(T) * count <= sizeof Detail::RepeatedWork::room && alignof(T) <= alignof(std::max_align_t)) {
      return reinterpret_cast<T*>(room);
    }
    return std::allocator<T>().allocate(count);
  }
  // The work may be gone by now, so its room is only compared.
  void deallocate(T* memory, std::size_t count) {
    if (reinterpret_cast<std::byte*>(memory) != room) std::allocator<T>().deallocate(memory, count);
  }
  template <class U>
  bool operator==(const RoomOf<U>& other) const {
    return room == other.room;
  }

  std::byte* room;
};

// Leaves cores for the frame loop and the video decoder.
unsigned WorkerCount() { return std::clamp(std::thread::hardware_concurrency() / 2, 2U, 4U); }

// Under poolMutex.
asio::thread_pool& Pool() {
  // Registered at first use, so the workers are joined before the statics that their jobs read are destroyed.
  [[maybe_unused]] static const int joinAtExit = std::atexit(StopWorkers);
  if (!pool) pool = std::make_unique<asio::thread_pool>(WorkerCount());
  return *pool;
}

}  // namespace

void Detail::PostToWorkers(std::function<void()> job) {
  const std::scoped_lock lock(poolMutex);
  asio::post(Pool(), std::move(job));
}

void Detail::PostToWorkers(std::shared_ptr<RepeatedWork> work) {
  std::byte* const room = work->room;
  auto run = [work = std::move(work)]() mutable {
    RepeatedWork& running = *work;
    running.RunOnWorker(std::move(work));
  };
  const std::scoped_lock lock(poolMutex);
  asio::post(Pool(), asio::bind_allocator(RoomOf<void>(room), std::move(run)));
}

void StopWorkers() {
  std::unique_lock lock(poolMutex);
  const auto stopping = std::move(pool);
  lock.unlock();
  if (!stopping) return;
  stopping->stop();
  stopping->join();
}

}  // namespace Corvendale
