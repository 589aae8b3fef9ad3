#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>
#include <string>

#include "core/async/clock.h"

namespace Corvendale {

// Measures the intervals between events, for a line in the log. Belongs to one thread at a time.
class StatInfo {
 public:
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  using Filter = bool (*)(Ticks interval);

  // An event that the filter turns down is not counted, but the next interval still begins with it. The first event
  // offered has an interval longer than any other.
  void Update(UtcTime now, Filter filter = nullptr);
  void Reset() { *this = {}; }
  // Appends, for example: 3 events in 1.005s, avg. every 15.0000ms, max 20.0000ms, min 10.0000ms
  void ToString(UtcTime now, std::string& builder) const;

  std::int64_t Count() const { return count; }
  // These three are zero until two events are counted.
  Ticks MinTime() const { return min; }
  Ticks AvgTime() const { return count > 1 ? total / (count - 1) : Ticks(); }
  Ticks MaxTime() const { return max; }

 private:
  UtcTime start;
  UtcTime previous;
  std::int64_t count = 0;
  Ticks min{};
  Ticks total{};  // a running mean in whole ticks would sink towards the minimum
  Ticks max{};
};

}  // namespace Corvendale
