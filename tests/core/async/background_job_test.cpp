#include "core/async/background_job.h"

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/allocations.h"
#include "tests/support/waiting.h"

namespace Corvendale {
namespace {

using Testing::PumpUntil;

// Work that waits on a gate while `closed`, and counts its runs.
struct Gated {
  int operator()() {
    ranOnMainThread = ranOnMainThread || std::this_thread::get_id() == mainThread;
    ++started;
    while (closed) std::this_thread::yield();
    if (started == failingRun) throw std::runtime_error("broken");
    return started;
  }

  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<bool> ranOnMainThread = false;
  std::atomic<int> started = 0;
  std::atomic<bool> closed = false;
  int failingRun = 0;
};

class BackgroundJobTest : public testing::Test {
 public:
  // Runs the job `count` times, one after the other, keeping the last outcome.
  Task<> Repeat(int count, BackgroundJob<int>* repeated = nullptr) {
    for (int run = 0; run < count; ++run) {
      try {
        outcome = std::to_string(co_await (repeated != nullptr ? *repeated : job).Run());
      } catch (const std::exception& failure) {
        outcome = failure.what();
      }
      ++finished;
    }
  }

  bool Finished(int count) {
    return PumpUntil([this, count] { return finished == count; });
  }

  const std::shared_ptr<Gated> work = std::make_shared<Gated>();
  BackgroundJob<int> job{[work = work] { return (*work)(); }};
  std::string outcome;
  int finished = 0;
  TaskScope tasks;
};

TEST_F(BackgroundJobTest, RunsOnAWorkerAgainAndAgainWithResultsAndFailures) {
  work->failingRun = 2;
  tasks.Start(Repeat(1));
  ASSERT_TRUE(Finished(1));
  EXPECT_EQ(outcome, "1");
  tasks.Start(Repeat(1));
  ASSERT_TRUE(Finished(2));
  EXPECT_EQ(outcome, "broken");
  tasks.Start(Repeat(1));
  ASSERT_TRUE(Finished(3));
  EXPECT_EQ(outcome, "3");
  EXPECT_FALSE(work->ranOnMainThread);
}

// Once the pool and the dispatcher have grown to what one run takes, a run costs the main thread no allocation.
TEST_F(BackgroundJobTest, ARunAfterTheFirstAllocatesNothingOnTheMainThread) {
  constexpr int kRuns = 20;
  tasks.Start(Repeat(kRuns));
  const std::function<bool()> firstDone = [this] { return finished >= 2; };
  const std::function<bool()> allDone = [this] { return finished == kRuns; };
  ASSERT_TRUE(PumpUntil(firstDone));
  const std::uint64_t before = Testing::AllocationCount();
  ASSERT_TRUE(PumpUntil(allDone));
  EXPECT_EQ(Testing::AllocationCount() - before, 0U);
  EXPECT_EQ(outcome, std::to_string(kRuns));
}

// A wait cancelled while its run is under way leaves the outcome to a wait that begins meanwhile, and the run outlives
// the job.
TEST_F(BackgroundJobTest, ARunUnderWayServesTheNextWaitAndOutlivesItsJob) {
  work->closed = true;
  tasks.Start(Repeat(1));
  ASSERT_TRUE(PumpUntil([this] { return work->started == 1; }));
  tasks.Cancel();
  tasks.Start(Repeat(1));
  work->closed = false;
  ASSERT_TRUE(Finished(1));
  EXPECT_EQ(outcome, "1");
  EXPECT_EQ(work->started, 1);

  std::optional<BackgroundJob<int>> gone(std::in_place, [work = work] { return (*work)(); });
  work->closed = true;
  tasks.Start(Repeat(1, &*gone));
  ASSERT_TRUE(PumpUntil([this] { return work->started == 2; }));
  tasks.Cancel();
  gone.reset();
  work->closed = false;
  // What the gone job's run needed goes once it has ended, the work's copy of `work` with it.
  ASSERT_TRUE(PumpUntil([this] { return work.use_count() == 2; }));
  EXPECT_EQ(work->started, 2);
}

}  // namespace
}  // namespace Corvendale
