#include <benchmark/benchmark.h>

#include "benchmarks/support/measured_span.h"
#include "core/settings/user_data.h"
#include "tests/app/support/busy_skies.h"

namespace Corvendale {
namespace {

using namespace Engine;

constexpr int kFramesPerSecond = Testing::WholeApplication::kFramesPerSecond;
// Long enough for every trail to reach its full length.
constexpr int kWarmUpFrames = 65 * kFramesPerSecond;
constexpr int kMeasuredFrames = 5 * kFramesPerSecond;

// The CPU column is the main thread's time for one frame, from the reports up to the first draw call; 200 aircraft
// should add at most 1 ms to the frame without any. The frames are paced, so the wall time says nothing.
void FrameWithAircraft(benchmark::State& state) {
  UserDataFile::Update([](UserData& data) {
    data.IsEulaAccepted = true;
    data.AutoSelectActivity = "Flight";
  });
  const auto count = static_cast<std::size_t>(state.range());
  Testing::AirTraffic traffic(count, kWarmUpFrames);
  {
    const Testing::MeasuredSpan measured("FrameWithAircraft", state.range());
    for ([[maybe_unused]] auto iteration : state) traffic.RunFrames(1);
  }
  state.SetLabel(Testing::WholeApplication::kPaced);

  const auto& aircraft = traffic.Manager().ActiveUavs();
  if (aircraft.size() != count) return state.SkipWithError("Not every aircraft is tracked");
  std::size_t trailPoints = 0;
  for (const auto& [id, uav] : aircraft) {
    const Traffic::Visualizer* shown = traffic.Manager().Find(id);
    if (!shown || !shown->smoothInstance->IsActiveInHierarchy()) return state.SkipWithError("An aircraft is hidden");
    trailPoints += shown->trailDrawer->PointCount();
  }
  if (count > 0) state.counters["trail_points"] = static_cast<double>(trailPoints) / static_cast<double>(count);
}

BENCHMARK(FrameWithAircraft)->Arg(0)->Arg(200)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Corvendale
