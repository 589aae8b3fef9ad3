#include "core/async/clock.h"

#include <atomic>

namespace Corvendale {

namespace {
std::atomic<bool> stepped = false;
std::atomic<Instant> steppedNow{Instant()};
std::atomic<UtcTime> steppedUtc{UtcTime()};
}  // namespace

Instant Clock::Now() { return stepped ? steppedNow.load() : std::chrono::steady_clock::now(); }

UtcTime Clock::UtcNow() { return stepped ? steppedUtc.load() : std::chrono::system_clock::now(); }

std::uint64_t Clock::UnixMilliseconds() {
  return std::chrono::floor<std::chrono::milliseconds>(UtcNow().time_since_epoch()).count();
}

SteppedClock::SteppedClock(UtcTime start) {
  steppedNow = std::chrono::steady_clock::now();
  steppedUtc = start;
  stepped = true;
}

SteppedClock::~SteppedClock() { stepped = false; }

void SteppedClock::Advance(Duration by) {
  steppedNow = steppedNow.load() + by;
  steppedUtc = steppedUtc.load() + by;
}

}  // namespace Corvendale
