#pragma once

#include "telemetry/telemetry_source.h"

namespace Corvendale::Telemetry {

// Sends an event for each status text, ADS-B warning and diagnostic in a vehicle's telemetry, repeated ones included.
class AlarmsProvider {
 public:
  explicit AlarmsProvider(ITelemetrySource& hub);

 private:
  Subscription envelopes;
};

}  // namespace Corvendale::Telemetry
