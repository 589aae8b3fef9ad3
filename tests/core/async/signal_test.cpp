/*
 * Checks what a signal does when its list of callbacks changes, or one of them throws, while a
 * send is under way. Callbacks act on the signal or on subscriptions from inside the send, and
 * strings and counters captured by reference record who was called.
 */
#include "core/async/signal.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Corvendale {
namespace {

TEST(SignalTest, SendSkipsRemovedAndNewlyAddedCallbacks) {
  Signal<> signal;
  std::string calls;
  Subscription second;
  Subscription late;
  const Subscription first = signal.Subscribe([&] {
    calls += '1';
    second.Dispose();
    // Subscribed during the first send, L waits for the second: "1", then "1L".
    if (!late) late = signal.Subscribe([&] { calls += 'L'; });
  });
  second = signal.Subscribe([&] { calls += '2'; });

  signal.Send();
  signal.Send();

  EXPECT_EQ(calls, "11L");
}

TEST(SignalTest, RunningCallbackOutlivesItsSubscriptionAndTheSignal) {
  auto signal = std::make_unique<Signal<int>>();
  auto capture = std::make_shared<int>(0);
  const std::weak_ptr<int> watched = capture;
  Subscription own;
  // The callback takes over the only shared_ptr, so watched expires exactly when the callback
  // itself is destroyed.
  own = signal->Subscribe([&, capture = std::move(capture)](int) {
    own.Dispose();
    signal.reset();
    EXPECT_FALSE(watched.expired());
  });
  const Subscription other = signal->Subscribe([](int) { ADD_FAILURE() << "called after the signal was gone"; });

  signal->Send(1);

  EXPECT_TRUE(watched.expired());
}

TEST(SignalTest, GuardedSendReachesCallbacksAfterAFailingOne) {
  Signal<int> signal;
  Subscriptions subscriptions;
  int received = 0;
  int failures = 0;
  subscriptions += signal.Subscribe([](int) { throw std::runtime_error("broken"); });
  subscriptions += signal.Subscribe([&](int value) { received = value; });

  signal.SendGuarded([&](const std::exception_ptr&) { ++failures; }, 7);
  // Unguarded, the exception leaves Send at the first callback, so received keeps its 7.
  EXPECT_THROW(signal.Send(8), std::runtime_error);

  EXPECT_EQ(received, 7);
  EXPECT_EQ(failures, 1);
  subscriptions.Clear();
  EXPECT_TRUE(signal.Empty());
}

}  // namespace
}  // namespace Corvendale
