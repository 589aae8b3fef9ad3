#pragma once

#include <mutex>
#include <vector>

#include "core/async/clock.h"
#include "core/logging/logger.h"
#include "core/tools/stat_info.h"
#include "core/wire/schemas.h"

namespace Corvendale::Telemetry {

// The traffic of one source since the last Reset: the gaps between datagrams, and between the envelopes of each kind
// of payload. Usable from any thread.
class TelemetrySourceUdpStatistics {
 public:
  void UpdateDatagram(UtcTime now);
  void Update(UtcTime now, const DataEnvelope& envelope);
  // The kinds of payload seen so far keep their lines.
  void Reset();
  void LogStatistics(UtcTime now, const Logger& logger) const;

 private:
  struct Payload {
    int dataCase = 0;
    StatInfo envelopes;
  };

  mutable std::mutex mutex;  // guards the rest
  StatInfo datagramsLessThan10Ms;
  StatInfo datagramsMoreThan10Ms;
  std::vector<Payload> payloads;  // in the order first seen
};

}  // namespace Corvendale::Telemetry
