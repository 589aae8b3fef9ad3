#include <benchmark/benchmark.h>

#include "benchmarks/support/measured_span.h"
#include "core/settings/user_data.h"
#include "hud/indicator/detachable_panel.h"
#include "services/events/marker_events.h"
#include "tests/app/support/busy_skies.h"

namespace Corvendale {
namespace {

using namespace Engine;

constexpr int kFramesPerReport = 7;  // just over 10 Hz
constexpr int kWarmUpFrames = 5 * Testing::WholeApplication::kFramesPerSecond;
constexpr int kMeasuredFrames = 40 * kFramesPerReport;

void ChooseFlightWithEveryDronesPanel() {
  UserDataFile::Update([](UserData& data) {
    data.IsEulaAccepted = true;
    data.AutoSelectActivity = "Flight";
    data.ExperimentalNewMarkerSystemUsed = true;
  });
}

// The CPU column is the main thread's time for one frame, from the reports up to the first draw call. It should grow
// no faster than the number of drones. The frames are paced, so the wall time says nothing.
void FrameWithDrones(benchmark::State& state) {
  ChooseFlightWithEveryDronesPanel();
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

// The same frames among drones that circle (0) or hover still (1), without (0) or with (1) a marker dropped at the
// first of them, whose information is shown, as it is once dropped. Crowded by the drones' panels and marks, the
// information may find no place beside them, and then looks for one anywhere in view; where nothing moves, the layout
// stands as it was laid out.
void FrameWithAMarkerAmongDrones(benchmark::State& state) {
  ChooseFlightWithEveryDronesPanel();
  const auto count = static_cast<std::size_t>(state.range(0));
  const bool hovering = state.range(1) != 0;
  const bool marker = state.range(2) != 0;
  Testing::Swarm swarm(count, kWarmUpFrames,
                       hovering ? Testing::Swarm::Flight::Hovering : Testing::Swarm::Flight::Circling);
  if (marker) Services::Send(WorldMarkerControlEvent(WorldMarkerControlAction::PlaceOnDrone, swarm.PlaceOf(0)));
  swarm.RunFrames(kWarmUpFrames);
  {
    const Testing::MeasuredSpan measured(
        fmt::format("FrameWithAMarkerAmongDrones/{}/{}/{}", state.range(0), state.range(1), state.range(2)));
    for ([[maybe_unused]] auto iteration : state) swarm.RunFrames(1);
  }
  state.SetLabel(Testing::WholeApplication::kPaced);
  if (swarm.ShownIndicators() != count) state.SkipWithError("Not every drone has its indicator");
  // The information's panels, on the flat map of the world and on the 3D one, which the user asked to see.
  const auto shown =
      std::ranges::count_if(swarm.Application().Scene().Root().AllInChildren<Hud::DetachablePanelHudClearance>(),
                            [](const Hud::DetachablePanelHudClearance* panel) {
                              return panel->asked && panel->Owner().IsActiveInHierarchy();
                            });
  if ((shown > 0) != marker) state.SkipWithError("The marker's information is not shown as it should be");
}

BENCHMARK(FrameWithAMarkerAmongDrones)
    ->Args({16, 1, 0})
    ->Args({16, 1, 1})
    ->Args({16, 0, 0})
    ->Args({16, 0, 1})
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Corvendale
