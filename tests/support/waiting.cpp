/*
 * Waits by pumping the dispatcher, either in real time or along a stepped clock.
 */
#include "tests/support/waiting.h"

#include <algorithm>
#include <thread>

#include "core/async/dispatcher.h"

namespace Corvendale::Testing {

bool PumpUntil(const std::function<bool()>& condition, Duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    // Pumps and checks at least once, even with a limit of zero.
    Dispatcher::Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

void PumpFor(SteppedClock& clock, Duration total, Duration step) {
  for (; total > Duration::zero(); total -= step) {
    // A total of 25 ms in steps of 10 advances by 10, 10 and 5.
    clock.Advance(std::min(step, total));
    Dispatcher::Pump();
  }
}

}  // namespace Corvendale::Testing
