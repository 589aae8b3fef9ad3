/*
 * Trims the malloc heap, on request or from a thread that trims whenever its wait times out and
 * ends once a stop is requested.
 */
#include "core/tools/heap_trim.h"

#include <condition_variable>
#include <mutex>

#include <malloc.h>

namespace Corvendale {

bool ReleaseFreeHeapPages() { return malloc_trim(0) != 0; }

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds period)
    : thread([period](const std::stop_token& stop) {
        std::mutex waitMutex;
        // The `_any` variant takes the stop token, so a stop cuts the wait short.
        std::condition_variable_any wake;
        std::unique_lock waitLock(waitMutex);
        while (!wake.wait_for(waitLock, stop, period, [&] { return stop.stop_requested(); })) ReleaseFreeHeapPages();
      }) {}

}  // namespace Corvendale
