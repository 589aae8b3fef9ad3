#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/app/support/busy_skies.h"
#include "tests/support/allocations.h"

namespace Corvendale::Testing {
namespace {

// A steady run of frames, of scene time, and how long the demo may take to reach one. The run is longer than the
// longest period of what the program does now and then on the main thread, the video's statistics line every 20 s,
// so that it holds one of those and several of the network checks every 5 s. What loads in the background arrives in
// real time while the frames step scene time, so on a slow or busy machine something may first be shown well into the
// second pass over the flight: the demo is given more than two passes to settle.
constexpr int kSteadyFrames = 21 * WholeApplication::kFramesPerSecond;
constexpr int kMostFrames = 150 * WholeApplication::kFramesPerSecond;

// A run of frames until `wanted` of them in a row allocate nothing, or `most` have run.
struct SteadyRun {
  int steady = 0;
  int frames = 0;
  std::uint64_t lastExcess = 0;  // allocations in the last frame that made any
};

SteadyRun RunUntilSteady(WholeApplication& application, int wanted, int most) {
  SteadyRun run;
  for (; run.frames < most && run.steady < wanted; ++run.frames) {
    const std::uint64_t before = AllocationCount();
    application.RunFrames(1);
    const std::uint64_t made = AllocationCount() - before;
    if (made > 0) run.lastExcess = made;
    run.steady = made > 0 ? 0 : run.steady + 1;
  }
  return run;
}

std::string Describe(const SteadyRun& run, int wanted) {
  return fmt::format("In {} frames no {} in a row allocated nothing; the last that did, {} times", run.frames, wanted,
                     run.lastExcess);
}

// As a new user sees it: the demo playing, the head lowered so that the belt, the map and the video are in view, and
// every frame drawn. The first pass over the flight shows some things for the first time, which allocates once, so
// the frames run until a steady run of them is seen, in which the main thread allocates nothing. The device's part of
// a drawn frame costs the machine several times what the main thread does, so the demo settles in frames that are
// only prepared for drawing, and only the steady run is drawn: its first frames send what was never sent before.
TEST(SteadyFrame, ThePlayingDemoAllocatesNothingOnTheMainThread) {
  PlayingDemo demo(false);
  WholeApplication& application = demo.Application();
  constexpr int kSettledFrames = kSteadyFrames / 2;

  const SteadyRun prepared = RunUntilSteady(application, kSettledFrames, kMostFrames);
  ASSERT_EQ(prepared.steady, kSettledFrames) << Describe(prepared, kSettledFrames);
  application.Renderer().DrawEveryFrame();
  const SteadyRun drawn = RunUntilSteady(application, kSteadyFrames, kMostFrames - prepared.frames);

  EXPECT_EQ(drawn.steady, kSteadyFrames) << Describe(drawn, kSteadyFrames) << ", after " << prepared.frames
                                         << " frames only prepared";
}

}  // namespace
}  // namespace Corvendale::Testing
