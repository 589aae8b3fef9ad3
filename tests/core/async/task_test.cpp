/*
 * Runs coroutines on the test's own thread against a clock that moves only when told to, and
 * compares the trace they leave with the expected order of events. The fixture's scope starts
 * Record, which awaits an inner task and writes down its value or its failure. The mailbox tests
 * post from a second thread and join it before pumping, so each delivery happens at a known point.
 */
#include "core/async/task.h"

#include <stdexcept>
#include <string>
#include <thread>

#include <gmock/gmock.h>

#include "core/async/completion.h"
#include "core/async/mailbox.h"
#include "tests/support/log_capture.h"
#include "tests/support/waiting.h"

namespace Corvendale {
namespace {

using Testing::PumpFor;
using Testing::PumpUntil;

class TaskTest : public testing::Test {
 public:
  Task<int> Answer(Duration after) {
    // Runs when the coroutine frame is destroyed, so "end " appears after a normal return and
    // after a cancellation alike.
    const Finally note([this] { trace += "end "; });
    co_await Delay(after);
    co_return 42;
  }

  Task<> Record(Task<int> task) {
    try {
      const int value = co_await task;
      trace += std::to_string(value) + ' ';
    } catch (const std::exception& failure) {
      trace += failure.what();
    }
  }

  Task<int> CancelOwner() {
    co_await Yield();
    tasks.Cancel();
    trace += "cancelled ";
    co_return 1;
  }

  Task<int> Limited(Duration takes, Duration limit) {
    const auto result = co_await WithTimeout(Answer(takes), limit);
    co_return result.value_or(-1);
  }

  SteppedClock clock;
  std::string trace;
  // Declared last and so destroyed first: frames it still holds write to trace as they unwind.
  TaskScope tasks;
};

TEST_F(TaskTest, DelayEndsExactlyOnTime) {
  tasks.Start(Record(Answer(1s)));
  PumpFor(clock, 990ms);
  EXPECT_EQ(trace, "");
  PumpFor(clock, 10ms);
  EXPECT_EQ(trace, "end 42 ");
  EXPECT_FALSE(tasks.IsRunning());
}

TEST_F(TaskTest, CancellingUnwindsTheChainAndResumesNothing) {
  tasks.Start(Record(Answer(1s)));
  tasks.Cancel();
  PumpFor(clock, 2s);
  EXPECT_EQ(trace, "end ");
}

TEST_F(TaskTest, TaskThatCancelsItsOwnerNeverReturnsToItsCaller) {
  tasks.Start(Record(CancelOwner()));
  tasks.Start(Record(Answer(0s)));
  PumpFor(clock, 20ms);
  // Cancel unwinds the waiting Answer before it returns, hence "end " first. The "1 " of the
  // cancelling task never reaches Record.
  EXPECT_EQ(trace, "end cancelled ");
}

TEST_F(TaskTest, TimeoutCancelsOnlyASlowTask) {
  tasks.Start(Record(Limited(1s, 2s)));
  tasks.Start(Record(Limited(9s, 2s)));
  PumpFor(clock, 3s);
  // The first task ends at 1 s with 42. The second is unwound at its 2 s limit, which leaves the
  // result empty and gives -1.
  EXPECT_EQ(trace, "end 42 end -1 ");
}

TEST_F(TaskTest, BackgroundWorkReportsResultsAndFailures) {
  const auto mainThread = std::this_thread::get_id();
  // A 7 proves that the work ran on another thread; on this one it would give 0.
  tasks.Start(Record(RunInBackground([mainThread] { return std::this_thread::get_id() == mainThread ? 0 : 7; })));
  ASSERT_TRUE(PumpUntil([&] { return !tasks.IsRunning(); }));
  tasks.Start(Record(RunInBackground([]() -> int { throw std::runtime_error("broken"); })));
  ASSERT_TRUE(PumpUntil([&] { return !tasks.IsRunning(); }));
  EXPECT_EQ(trace, "7 broken");
}

TEST_F(TaskTest, CancelledWaitTellsTheProducerAndIgnoresItsResult) {
  const Completion<int> completion;
  tasks.Start(Record(completion.Wait()));
  tasks.Cancel();
  EXPECT_TRUE(completion.Abandoned().stop_requested());
  completion.Set(1);
  Dispatcher::Pump();
  EXPECT_EQ(trace, "");
}

TEST(MailboxTest, DeliversInOrderPastFailuresUntilItIsDestroyed) {
  std::vector<int> received;
  std::optional<Mailbox<int>> mailbox;
  const auto receive = [&](int item) {
    if (item == 2) throw std::runtime_error("broken");
    received.push_back(item);
    if (item == 3) mailbox.reset();
  };
  mailbox.emplace(receive, 4);
  std::jthread([&] {
    // With room for four, the fifth post is refused. Item 2 throws without stopping item 3, whose
    // callback destroys the mailbox, so item 4 is never delivered.
    for (int item = 1; item <= 5; ++item) EXPECT_EQ(mailbox->Post(item), item <= 4);
  }).join();

  Dispatcher::Pump();

  EXPECT_THAT(received, testing::ElementsAre(1, 3));
}

TEST(MailboxTest, CountsWhatFindsItFullAndSaysSoOnceAMinute) {
  SteppedClock clock;
  Testing::LogCapture log;
  Mailbox<int> mailbox([](int) {}, 2);
  const auto post = [&](int count) {
    std::jthread([&] {
      for (int item = 0; item < count; ++item) mailbox.Post(item);
    }).join();
    Dispatcher::Pump();
  };
  const std::string warning = "[W] [Mailbox] Dropped ";

  post(5);
  PumpFor(clock, 30s);
  post(4);
  // Of five posts to two places three are refused, and of the next four another two: 5 in all,
  // reported once the minute is over.
  EXPECT_EQ(log.Count(warning), 0);
  PumpFor(clock, 31s);
  EXPECT_EQ(log.Count(warning + "5 items in a minute"), 1) << log.Text();
  PumpFor(clock, 120s);
  post(2);
  PumpFor(clock, 120s);
  EXPECT_EQ(log.Count(warning), 1);

  // What it refused in the last minute is not lost with it.
  mailbox.ReportRefusalsTo(Logger("Source"), "envelopes");
  post(3);
  mailbox.Close();
  mailbox.Close();
  // One of the three was refused. Close reports it without waiting for the minute, and a second
  // Close adds nothing.
  EXPECT_EQ(log.Count("[W] [Source] Dropped 1 envelopes in a minute"), 1) << log.Text();
}

}  // namespace
}  // namespace Corvendale
