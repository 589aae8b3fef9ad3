#include "engine/scene/parallel_job.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Corvendale::Engine {
namespace {

// Every index is run exactly once, in batches no larger than asked, job after job, whatever the count's remainder.
TEST(ParallelFor, RunsEachIndexOnceInBatches) {
  for (const std::size_t count : std::vector<std::size_t>{1, 64, 65, 1000, 4096}) {
    std::vector<std::atomic<int>> runs(count);
    std::atomic<std::size_t> largest = 0;
    for (int job = 0; job < 20; ++job) {
      ParallelFor(count, 64, [&](std::size_t begin, std::size_t end) {
        std::size_t seen = largest.load();
        while (end - begin > seen && !largest.compare_exchange_weak(seen, end - begin)) {
        }
        for (std::size_t i = begin; i < end; ++i) ++runs[i];
      });
    }
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i], 20) << "index " << i << " of " << count;
    EXPECT_LE(largest, 64U);
  }
}

// A job of several batches shares them out; one batch runs where it is asked for.
TEST(ParallelFor, SharesBatchesWithTheWorkers) {
  ASSERT_GE(JobWorkerCount(), 1U);
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> elsewhere = false;
  for (int job = 0; job < 200 && !elsewhere; ++job) {
    ParallelFor(64 * 64, 64, [&](std::size_t, std::size_t) {
      if (std::this_thread::get_id() != caller) elsewhere = true;
      // Long enough for a worker to wake.
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    });
  }
  EXPECT_TRUE(elsewhere);

  bool onCaller = false;
  ParallelFor(64, 64, [&](std::size_t, std::size_t) { onCaller = std::this_thread::get_id() == caller; });
  EXPECT_TRUE(onCaller);
}

// Callers on several threads take turns.
TEST(ParallelFor, CallersOnSeveralThreadsTakeTurns) {
  std::atomic<long> total = 0;
  {
    std::vector<std::jthread> callers;
    for (int thread = 0; thread < 4; ++thread) {
      callers.emplace_back([&total] {
        for (int job = 0; job < 50; ++job) {
          ParallelFor(500, 64,
                      [&total](std::size_t begin, std::size_t end) { total += static_cast<long>(end - begin); });
        }
      });
    }
  }
  EXPECT_EQ(total, 4L * 50 * 500);
}

}  // namespace
}  // namespace Corvendale::Engine
