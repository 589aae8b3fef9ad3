#include <cstdint>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "tests/app/support/busy_skies.h"

// Every thread of this program counts its calls of operator new. Every form that frees with operator delete is
// replaced, so that what one form allocates another may free, as the library does, with a sanitizer too.
namespace {
thread_local std::uint64_t allocations = 0;

void* Allocate(std::size_t size) noexcept {
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept { return Allocate(size); }
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }

namespace Corvendale::Testing {
namespace {

// A steady run of frames, of scene time, and how long the demo may take to reach one. The run is longer than the
// longest period of what the program does now and then on the main thread, the video's statistics line every 20 s,
// so that it holds one of those and several of the network checks every 5 s.
constexpr int kSteadyFrames = 21 * WholeApplication::kFramesPerSecond;
constexpr int kMostFrames = 90 * WholeApplication::kFramesPerSecond;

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
    const std::uint64_t before = allocations;
    application.RunFrames(1);
    const std::uint64_t made = allocations - before;
    if (made > 0) lastExcess = made;
    steady = made > 0 ? 0 : steady + 1;
  }
  EXPECT_EQ(steady, kSteadyFrames) << "In " << frames << " frames no " << kSteadyFrames
                                   << " in a row allocated nothing; the last that did, " << lastExcess << " times";
}

}  // namespace
}  // namespace Corvendale::Testing
