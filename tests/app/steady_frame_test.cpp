#include <cstdint>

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

// As a new user sees it: the demo playing, the head lowered so that the belt, the map and the video are in view, and
// every frame drawn. The first pass over the flight shows some things for the first time, which allocates once, so
// the frames run until a steady run of them is seen, in which the main thread allocates nothing.
TEST(SteadyFrame, ThePlayingDemoAllocatesNothingOnTheMainThread) {
  PlayingDemo demo;
  WholeApplication& application = demo.Application();

  int steady = 0;
  int frames = 0;
  std::uint64_t lastExcess = 0;
  for (; frames < kMostFrames && steady < kSteadyFrames; ++frames) {
    const std::uint64_t before = AllocationCount();
    application.RunFrames(1);
    const std::uint64_t made = AllocationCount() - before;
    if (made > 0) lastExcess = made;
    steady = made > 0 ? 0 : steady + 1;
  }
  EXPECT_EQ(steady, kSteadyFrames) << "In " << frames << " frames no " << kSteadyFrames
                                   << " in a row allocated nothing; the last that did, " << lastExcess << " times";
}

}  // namespace
}  // namespace Corvendale::Testing
