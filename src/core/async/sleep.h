#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "core/async/clock.h"

namespace Corvendale {

// For a thread of one's own: blocks for this much real time, or until a stop is requested.
inline void SleepUnlessStopped(const std::stop_token& stop, Duration duration) {
  std::mutex mutex;
  std::unique_lock lock(mutex);
  std::condition_variable_any().wait_for(lock, stop, duration, [] { return false; });
}

}  // namespace Corvendale
