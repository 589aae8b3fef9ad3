#pragma once

#include <cstddef>

#include "core/geo/location.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale::Testing {

// One drone that tells the telemetry service of itself and everything it can report, as one that is heard would.
class ReportingDrone {
 public:
  ReportingDrone();

  // What it reports, to change before its next report.
  Wire::VehicleTelemetry& Telemetry() { return *report.mutable_vehicle_telemetry(); }
  // Reports itself at `place`, stamped now, in every seventh frame: for WholeApplication::RunFrames.
  void ReportFrom(const Location& place, std::size_t frame);

 private:
  EnvelopeBuilder builder;
  DataEnvelope vehicle;
  DataEnvelope report;
};

}  // namespace Corvendale::Testing
