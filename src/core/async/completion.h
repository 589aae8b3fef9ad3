#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/async/dispatcher.h"
#include "core/async/task.h"

namespace Corvendale {

// A result that any thread delivers and one task awaits. Copies share it; the first outcome counts.
//
//   Completion<Reply> reply;
//   library.Call([reply](Reply answer) { reply.Set(std::move(answer)); });
//   co_return co_await reply.Wait();
template <class T = std::monostate>
class Completion {
 public:
  void Set(T value = {}) const { Settle(std::move(value), nullptr); }
  void Fail(std::exception_ptr failure) const { Settle(std::nullopt, std::move(failure)); }

  // Stopped when the waiting task is cancelled, so that the producer can give up.
  std::stop_token Abandoned() const { return state->abandon.get_token(); }

  // Resumes at the first Dispatcher::Pump after the outcome.
  Task<T> Wait() const { return WaitFor(state); }

 private:
  struct State {
    std::mutex mutex;
    bool settled = false;  // guarded by mutex; value and failure never change once it is set
    std::optional<T> value;
    std::exception_ptr failure;
    std::stop_source abandon;
    bool announced = false;  // main thread
    WaitList waiting;        // main thread
  };

  void Settle(std::optional<T> value, std::exception_ptr failure) const {
    {
      const std::scoped_lock lock(state->mutex);
      if (std::exchange(state->settled, true)) return;
      if (value) state->value.emplace(std::move(*value));
      state->failure = std::move(failure);
    }
    Dispatcher::Post([kept = state] {
      kept->announced = true;
      kept->waiting.Resume();
    });
  }

  static Task<T> WaitFor(std::shared_ptr<State> state) {
    const Finally abandon([&state] {
      if (!state->announced) state->abandon.request_stop();
    });
    if (!state->announced) co_await state->waiting.Wait();
    if (state->failure) std::rethrow_exception(state->failure);
    std::optional<T>& value = state->value;
    if (!value) throw std::logic_error("A completion was settled without a value");
    co_return std::move(*value);
  }

  std::shared_ptr<State> state = std::make_shared<State>();
};

namespace Detail {

template <class T>
using ValueOf = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

void PostToWorkers(std::function<void()> job);

// Work that is posted again and again, one posting at a time. The pool keeps its posting in `room`, so that posting
// allocates nothing.
class RepeatedWork {
 public:
  // `self` is what was posted.
  virtual void RunOnWorker(std::shared_ptr<RepeatedWork> self) = 0;

  alignas(std::max_align_t) std::byte room[128];

 protected:
  ~RepeatedWork() = default;
};

void PostToWorkers(std::shared_ptr<RepeatedWork> work);

template <class T>
Task<> Forward(Task<T> task, Completion<std::optional<ValueOf<T>>> outcome) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      outcome.Set(std::monostate());
    } else {
      outcome.Set(co_await task);
    }
  } catch (...) {
    outcome.Fail(std::current_exception());
  }
}

template <class T>
Task<> Expire(Duration limit, Completion<std::optional<T>> outcome) {
  co_await Delay(limit);
  outcome.Set(std::nullopt);
}

}  // namespace Detail

// Calls `work` on the worker pool and gives its result or its exception. The work may outlast a cancelled task, so it
// must own all that it touches; work that has not begun by then is skipped.
template <class Work, class Result = std::invoke_result_t<Work&>>
Task<Result> RunInBackground(Work work) {
  const Completion<Detail::ValueOf<Result>> outcome;
  Detail::PostToWorkers([outcome, job = std::make_shared<Work>(std::move(work))] {
    if (outcome.Abandoned().stop_requested()) return;
    try {
      if constexpr (std::is_void_v<Result>) {
        (*job)();
        outcome.Set();
      } else {
        outcome.Set((*job)());
      }
    } catch (...) {
      outcome.Fail(std::current_exception());
    }
  });
  if constexpr (std::is_void_v<Result>) {
    co_await outcome.Wait();
  } else {
    co_return co_await outcome.Wait();
  }
}

// The task's result, or nothing if `limit` passed first, which cancels the task.
template <class T>
Task<std::optional<Detail::ValueOf<T>>> WithTimeout(Task<T> task, Duration limit) {
  const Completion<std::optional<Detail::ValueOf<T>>> outcome;
  TaskScope race;
  race.Start(Detail::Forward(std::move(task), outcome));
  race.Start(Detail::Expire(limit, outcome));
  co_return co_await outcome.Wait();
}

// Waits for the running background work and drops the rest. The program calls it before it closes logging; later
// work starts the pool again.
void StopWorkers();

}  // namespace Corvendale
