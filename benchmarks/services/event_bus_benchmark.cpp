/*
 * Measures sending one event to ten subscribers through Services and counts the allocations made
 * on the way. A provider with only an event bus is installed for the run, and the reset, declared
 * first, runs after the listeners are gone, even when the run is skipped with an error.
 */
#include <benchmark/benchmark.h>

#include "core/async/task.h"
#include "services/events/drone_events.h"
#include "services/events/status_events.h"
#include "services/listeners.h"
#include "tests/support/allocations.h"

namespace Corvendale {
namespace {

constexpr int kSubscribers = 10;

// Through the facade, as components send. Fails if a send allocates.
template <class T>
void SendToTenSubscribers(benchmark::State& state, const T& event) {
  const Finally reset(Services::Reset);
  Services::SetProvider([] {
    return ServiceBuilder::Build([](ServiceBuilder& builder) { builder.Add(std::make_shared<EventBusService>()); });
  });
  Listeners listeners;
  for (int i = 0; i < kSubscribers; ++i) {
    listeners.OnEvent<T>([](const T& received) { benchmark::DoNotOptimize(&received); });
  }
  // One send goes uncounted, so that anything set up on first use is not taken for a cost of every
  // send.
  Services::Send(event);

  const std::uint64_t before = Testing::AllocationCount();
  for ([[maybe_unused]] auto iteration : state) Services::Send(event);
  const std::uint64_t allocations = Testing::AllocationCount() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations > 0) state.SkipWithError("A send allocated");
}

BENCHMARK_CAPTURE(SendToTenSubscribers, Position, DroneSmoothedPositionEvent({1, 2}, {3, 4, 5}));
BENCHMARK_CAPTURE(SendToTenSubscribers, Text,
                  StatusMessageEvent(StatusMessageID::Drone, "A line too long for a string's own small buffer", 0));

}  // namespace
}  // namespace Corvendale
