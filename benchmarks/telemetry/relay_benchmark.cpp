#include <benchmark/benchmark.h>

#include "core/wire/messages.h"
#include "telemetry/listeners/telemetry_listener.h"
#include "telemetry/telemetry_service.h"
#include "tests/support/allocations.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale::Telemetry {
namespace {

// As the UDP source does it: into a new envelope.
void ParseFullTelemetry(benchmark::State& state) {
  const std::string datagram = Testing::EnvelopeBuilder().FullTelemetry().SerializeAsString();
  for (auto _ : state) {
    DataEnvelope envelope;
    benchmark::DoNotOptimize(ParseMessage(datagram, envelope));
  }
}
BENCHMARK(ParseFullTelemetry);

// From a source through the hub into every converter, each time with a newer timestamp so that the holders store it.
// It should allocate nothing, and take at most four times as long as the parse.
void RelayFullTelemetry(benchmark::State& state) {
  const auto source = std::make_shared<ITelemetrySource>();
  TelemetryService hub({source});
  const TelemetryListener newest(hub);
  const TelemetryListener2 perEntity(hub);
  DataEnvelope envelope = Testing::EnvelopeBuilder().FullTelemetry();
  Wire::VehicleTelemetry& telemetry = *envelope.mutable_vehicle_telemetry();
  source->OnData.Send(envelope);

  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = Testing::AllocationCount();
    telemetry.set_timestamp(telemetry.timestamp() + 1);
    source->OnData.Send(envelope);
    allocations += Testing::AllocationCount() - before;
  }
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(RelayFullTelemetry);

}  // namespace
}  // namespace Corvendale::Telemetry
