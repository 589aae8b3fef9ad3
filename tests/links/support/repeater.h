#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/async/clock.h"

namespace Corvendale::Testing {

// Calls `work` at once and then after every `period` of real time, until the thread is destroyed.
inline std::jthread Repeat(Duration period, std::function<void()> work) {
  return std::jthread([period, work = std::move(work)](const std::stop_token& stop) {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any pause;
    while (!stop.stop_requested()) {
      work();
      pause.wait_for(lock, stop, period, [] { return false; });
    }
  });
}

}  // namespace Corvendale::Testing
