#include <benchmark/benchmark.h>

#include "benchmarks/support/measured_span.h"
#include "core/settings/user_data.h"
#include "tests/app/support/busy_skies.h"

namespace Corvendale {
namespace {

using namespace Engine;

constexpr int kFramesPerReport = 7;  // just over 10 Hz
constexpr int kWarmUpFrames = 5 * Testing::WholeApplication::kFramesPerSecond;
constexpr int kMeasuredFrames = 40 * kFramesPerReport;

// The CPU column is the main thread's time for one frame, from the reports up to the first draw call. It should grow
// no faster than the number of drones. The frames are paced, so the wall time says nothing.
void FrameWithDrones(benchmark::State& state) {
  UserDataFile::Update([](UserData& data) {
    data.IsEulaAccepted = true;
    data.AutoSelectActivity = "Flight";
    data.ExperimentalNewMarkerSystemUsed = true;
  });
  const auto count = static_cast<std::size_t>(state.range());
  Testing::Swarm swarm(count, kWarmUpFrames);
  {
    const Testing::MeasuredSpan measured("FrameWithDrones", state.range());
    for ([[maybe_unused]] auto iteration : state) swarm.RunFrames(1);
  }
  state.SetComplexityN(state.range());
  state.SetLabel(Testing::WholeApplication::kPaced);
  if (swarm.ShownIndicators() != count) state.SkipWithError("Not every drone has its indicator");
}

BENCHMARK(FrameWithDrones)
    ->Arg(1)
    ->Arg(3)
    ->Arg(10)
    ->Arg(12)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace Corvendale
