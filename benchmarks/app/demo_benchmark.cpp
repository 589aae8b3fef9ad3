#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>
#include <valgrind/valgrind.h>

#include "benchmarks/support/measured_span.h"
#include "demo/demo_flight.h"
#include "tests/app/support/busy_skies.h"
#include "tests/support/allocations.h"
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

Duration ThreadCpuTime() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

double Milliseconds(Duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Sorts them.
double Percentile(std::vector<double>& values, std::size_t percent) {
  std::ranges::sort(values);
  return values.empty() ? 0 : values[(values.size() * percent + 99) / 100 - 1];
}

// The demo's frames, each one's figures kept.
struct DemoFrames {
  std::vector<double> cpuMs;       // the main thread's, for the whole frame
  std::vector<double> preparedMs;  // the main thread's, up to the first draw call
  std::vector<double> drawCalls;   // of the user's view
  std::uint64_t allocations = 0;
  std::size_t allocatingFrames = 0;

  void Report(benchmark::State& state) {
    const auto frames = static_cast<double>(cpuMs.size());
    state.counters["cpu_ms_p50"] = Percentile(cpuMs, 50);
    state.counters["cpu_ms_p99"] = Percentile(cpuMs, 99);
    state.counters["prepared_ms_p50"] = Percentile(preparedMs, 50);
    state.counters["prepared_ms_p99"] = Percentile(preparedMs, 99);
    state.counters["draw_calls_p50"] = Percentile(drawCalls, 50);
    state.counters["draw_calls_max"] = drawCalls.empty() ? 0 : drawCalls.back();
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["allocating_frames"] = static_cast<double>(allocatingFrames);
  }
};

// The same demo in this process on a stepped clock, after it has flown its whole flight once, so that what it shows
// for the first time has been made and the frames measured are steady ones, and so that the main thread's
// figures can be taken frame by frame: its processor time for the whole frame and up to the first draw call (median
// and 99th percentile), the draw calls of the user's view and the allocations. `drawn` draws every frame, as on a
// screen; otherwise each frame is prepared as for drawing but nothing is sent to the device, which is what
// `scripts/bench --instructions` counts, since the software renderer is far too slow under callgrind. The frames are
// paced, so the wall time says nothing.
void DemoFrame(benchmark::State& state, const char* name, bool drawn) {
  if (drawn && RUNNING_ON_VALGRIND) return state.SkipWithError("Drawing in software is far too slow under valgrind");
  Testing::PlayingDemo demo(drawn);
  WholeApplication& application = demo.Application();
  application.RunFrames(static_cast<int>(std::ceil(Demo::kFlightSeconds)) * WholeApplication::kFramesPerSecond);
  if (!demo.ShowsBeltMapAndVideo()) return state.SkipWithError("The belt, the map or the video is not in view");
  DemoFrames frames;
  const auto iterations = static_cast<std::size_t>(state.max_iterations);
  frames.cpuMs.reserve(iterations);
  frames.preparedMs.reserve(iterations);
  frames.drawCalls.reserve(iterations);
  const Subscription costs = application.Renderer().OnFrame.Subscribe([&frames](const Engine::FrameCost& cost) {
    frames.preparedMs.push_back(Milliseconds(cost.cpuTime));
    frames.drawCalls.push_back(static_cast<double>(cost.drawCalls));
  });
  {
    const Testing::MeasuredSpan measured(name);
    for ([[maybe_unused]] auto iteration : state) {
      const std::uint64_t allocatedBefore = Testing::AllocationCount();
      const Duration before = ThreadCpuTime();
      application.RunFrames(1);
      const Duration spent = ThreadCpuTime() - before;
      const std::uint64_t allocated = Testing::AllocationCount() - allocatedBefore;
      frames.cpuMs.push_back(Milliseconds(spent));
      frames.allocations += allocated;
      frames.allocatingFrames += allocated > 0 ? 1 : 0;
    }
  }
  frames.Report(state);
  state.SetLabel(WholeApplication::kPaced);
}

void PlayingDemoFrame(benchmark::State& state) { DemoFrame(state, "PlayingDemoFrame", true); }
void UndrawnDemoFrame(benchmark::State& state) { DemoFrame(state, "UndrawnDemoFrame", false); }

BENCHMARK(PlayingDemoFrame)->Iterations(20 * WholeApplication::kFramesPerSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(UndrawnDemoFrame)->Iterations(20 * WholeApplication::kFramesPerSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Corvendale
