#pragma once

#include <functional>
#include <thread>

#include "core/async/sleep.h"

namespace Corvendale::Testing {

// Calls `work` at once and then after every `period` of real time, until the thread is destroyed.
inline std::jthread Repeat(Duration period, std::function<void()> work) {
  return std::jthread([period, work = std::move(work)](const std::stop_token& stop) {
    for (; !stop.stop_requested(); SleepUnlessStopped(stop, period)) work();
  });
}

}  // namespace Corvendale::Testing
