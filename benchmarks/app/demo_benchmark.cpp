#include <chrono>

#include <benchmark/benchmark.h>

#include "benchmarks/support/allocations.h"
#include "benchmarks/support/measured_span.h"
#include "tests/app/support/busy_skies.h"
#include "tests/system/support/program.h"

namespace Corvendale {
namespace {

// As a new user sees it: on an empty data folder, the licence accepted, the demo playing, and the head lowered so that
// the belt, the map and the video are in view.
constexpr const char* kPlayDemo = R"(click Accept
click Demo
expect Transmitter connected successfully
click Play
expect-no No video
head 0 1.7 0 0 18
wait 5
stats)";
constexpr const char* kMeasuredSeconds = "20";

// The real program off screen at 1280x720. first_frame_ms runs from the launch to the answer to the first script
// line, which comes after a drawn frame. The rest are the program's own figures for the frames of the measured span:
// main-thread time per frame up to the first draw call, the most draw calls and triangles in one view, and the
// resident memory at the end.
void PlayingDemo(benchmark::State& state) {
  for ([[maybe_unused]] auto iteration : state) {
    const auto launched = std::chrono::steady_clock::now();
    Testing::Program orvane;
    if (!orvane.Run("stats\nwait 0")) return state.SkipWithError("The program did not start");
    state.counters["first_frame_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched).count();
    if (const auto played = orvane.Run(kPlayDemo); !played) return state.SkipWithError(played.message());
    if (!orvane.Run(fmt::format("wait {}", kMeasuredSeconds))) return state.SkipWithError("The demo stopped");
    for (const auto& [name, value] : orvane.Stats()) state.counters[name] = value;
    if (orvane.Quit() != 0) state.SkipWithError("The program did not quit cleanly");
  }
}

BENCHMARK(PlayingDemo)->Iterations(1)->Unit(benchmark::kSecond);

using Testing::WholeApplication;

// The same demo in this process on a stepped clock, so that the main thread's allocations can be counted, after it
// has played for a while. The CPU column is the main thread's time for one frame, drawn; the frames are paced, so the
// wall time says nothing.
void PlayingDemoFrame(benchmark::State& state) {
  Testing::PlayingDemo demo;
  WholeApplication& application = demo.Application();
  application.RunFrames(10 * WholeApplication::kFramesPerSecond);
  std::uint64_t allocations = 0;
  {
    const Testing::MeasuredSpan measured("PlayingDemoFrame");
    for ([[maybe_unused]] auto iteration : state) {
      const std::uint64_t before = Testing::AllocationCount();
      application.RunFrames(1);
      allocations += Testing::AllocationCount() - before;
    }
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.SetLabel(WholeApplication::kPaced);
}

BENCHMARK(PlayingDemoFrame)->Iterations(20 * WholeApplication::kFramesPerSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Corvendale
