#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/clock.h"
#include "core/logging/logger.h"
#include "core/wire/schemas.h"

namespace Corvendale::Telemetry {

// The traffic of one source since the last Reset: the gaps between datagrams, and between the envelopes of each kind
// of payload. Usable from any thread.
class TelemetrySourceUdpStatistics {
 public:
  void UpdateDatagram(Instant now);
  void Update(Instant now, const DataEnvelope& envelope);
  // The kinds of payload seen so far keep their lines.
  void Reset();
  void LogStatistics(Instant now, const Logger& logger) const;

 private:
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

  // The figures of one series of events. The first event's gap does not count.
  class StatInfo {
   public:
    void Count(Instant now, Ticks gap);
    std::string ToString(Instant now) const;

   private:
    Instant start;
    std::int64_t count = 0;
    Ticks shortest = Ticks::max();
    Ticks longest{};
    Ticks total{};
  };

  struct Payload {
    int dataCase = 0;
    Instant previous;
    StatInfo envelopes;
  };

  mutable std::mutex mutex;  // guards the rest
  std::optional<Instant> previousDatagram;
  StatInfo datagramsLessThan10Ms;
  StatInfo datagramsMoreThan10Ms;
  std::vector<Payload> payloads;  // in the order first seen
};

}  // namespace Corvendale::Telemetry
