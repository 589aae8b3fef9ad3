#pragma once

#include <chrono>
#include <cstdint>

namespace Corvendale {

using namespace std::chrono_literals;

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::steady_clock::time_point;
using UtcTime = std::chrono::system_clock::time_point;

constexpr Duration FromSeconds(double seconds) {
  return std::chrono::round<Duration>(std::chrono::duration<double>(seconds));
}
constexpr double ToSeconds(Duration duration) { return std::chrono::duration<double>(duration).count(); }

// The program's time, readable from any thread. It follows the machine's unless a SteppedClock exists.
class Clock {
 public:
  // Monotonic: for intervals and time-outs.
  static Instant Now();
  // The calendar: for timestamps.
  static UtcTime UtcNow();
  static std::uint64_t UnixMilliseconds();
};

// Stops Clock for as long as it exists; time then passes only through Advance.
class SteppedClock {
 public:
  explicit SteppedClock(UtcTime start = std::chrono::system_clock::now());
  ~SteppedClock();
  SteppedClock(const SteppedClock&) = delete;
  SteppedClock& operator=(const SteppedClock&) = delete;

  void Advance(Duration by);
};

}  // namespace Corvendale
