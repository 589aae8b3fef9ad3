#include "core/async/completion.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace Corvendale {

namespace {

std::mutex poolMutex;
std::unique_ptr<asio::thread_pool> pool;  // guarded by poolMutex

// Leaves cores for the frame loop and the video decoder.
unsigned WorkerCount() { return std::clamp(std::thread::hardware_concurrency() / 2, 2U, 4U); }

}  // namespace

void Detail::PostToWorkers(std::function<void()> job) {
  // Registered at first use, so the workers are joined before the statics that their jobs read are destroyed.
  [[maybe_unused]] static const int joinAtExit = std::atexit(StopWorkers);
  const std::scoped_lock lock(poolMutex);
  if (!pool) pool = std::make_unique<asio::thread_pool>(WorkerCount());
  asio::post(*pool, std::move(job));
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
