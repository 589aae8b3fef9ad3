#include "core/async/dispatcher.h"

#include <mutex>
#include <vector>

#include "core/logging/logger.h"

namespace Corvendale {

namespace {

const Logger kLog("Dispatcher");

struct State {
  std::mutex mutex;
  std::vector<std::function<void()>> posted;  // guarded by mutex
  std::vector<std::function<void()>> spare;   // the other half of the double buffer
  Signal<> pumped;
  WaitList delays;
};

// Never destroyed: a worker or a socket's thread may still post while the statics are destroyed at exit, and the
// workers' pool, which joins them, can have been made before the first call.
State& Shared() {
  static State& state = *new State;
  return state;
}

// Whole microseconds are exact in a double for centuries.
double Microseconds(Instant instant) {
  return static_cast<double>(std::chrono::floor<std::chrono::microseconds>(instant.time_since_epoch()).count());
}

void LogFailure(const std::exception_ptr& failure) { kLog.Error(failure, "Posted work failed!"); }

void RunPosted(State& state) {
  auto batch = std::move(state.spare);
  {
    const std::scoped_lock lock(state.mutex);
    batch.swap(state.posted);
  }
  for (const auto& work : batch) {
    try {
      work();
    } catch (...) {
      LogFailure(std::current_exception());
    }
  }
  batch.clear();
  state.spare = std::move(batch);
}

}  // namespace

void Dispatcher::Post(std::function<void()> work) {
  State& state = Shared();
  const std::scoped_lock lock(state.mutex);
  state.posted.push_back(std::move(work));
}

void Dispatcher::Pump() {
  State& state = Shared();
  RunPosted(state);
  state.pumped.SendGuarded(LogFailure);
  state.delays.Resume(Microseconds(Clock::Now()));
}

Subscription Dispatcher::OnPump(std::function<void()> callback) {
  return Shared().pumped.Subscribe(std::move(callback));
}

WaitList::Waiter Delay(Duration duration) { return DelayUntil(Clock::Now() + duration); }
WaitList::Waiter DelayUntil(Instant due) { return Shared().delays.Wait(Microseconds(due)); }
WaitList::Waiter Yield() { return Shared().delays.Wait(); }

}  // namespace Corvendale
