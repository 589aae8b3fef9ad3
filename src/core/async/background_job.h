#pragma once

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/async/completion.h"

namespace Corvendale {

// Work for the worker pool that runs again and again, such as a periodic check. What a run needs is made once, with
// the job, so that a run allocates nothing on the main thread.
//
//   BackgroundJob<bool> check{&HasRunningInterface};  // a member
//   const bool present = co_await check.Run();
//
// One run at a time: a wait that begins while an earlier run is still under way gets that run's outcome. As with
// RunInBackground, the work must own all that it touches, since a run that has begun finishes even when its wait is
// cancelled or the job is gone; one that has not begun when its wait is cancelled is skipped.
template <class Result>
class BackgroundJob {
  struct State;

 public:
  class [[nodiscard]] Waiter {
   public:
    explicit Waiter(std::shared_ptr<State> state) : state(std::move(state)) {}
    ~Waiter() { state->Forget(*this); }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> waiting) {
      continuation = Continuation(waiting);
      state->Await(*this, state);
    }
    Result await_resume() { return state->Take(); }

   private:
    friend struct State;
    std::shared_ptr<State> state;
    Continuation continuation;
  };

  explicit BackgroundJob(std::function<Result()> work) : state(std::make_shared<State>(std::move(work))) {}
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Runs the work on the pool and gives its result, or throws its exception.
  Waiter Run() const { return Waiter(state); }

 private:
  // The worker writes the outcome before it posts the announcement, and the main thread reads it after; the
  // dispatcher's lock orders the two, as the pool's orders the main thread's clearing before the next run.
  struct State final : Detail::RepeatedWork {
    explicit State(std::function<Result()> work) : work(std::move(work)) {}

    void RunOnWorker(std::shared_ptr<Detail::RepeatedWork> self) override {
      ran = !abandoned;
      if (ran) {
        try {
          if constexpr (std::is_void_v<Result>) {
            work();
            value.emplace();
          } else {
            value.emplace(work());
          }
        } catch (...) {
          failure = std::current_exception();
        }
      }
      announcing = std::move(self);
      Dispatcher::Post([this] { Announce(); });
    }

    // Main thread, from here on.
    void Await(Waiter& next, const std::shared_ptr<State>& self) {
      waiter = &next;
      abandoned = false;
      if (!underWay) Start(self);
    }

    void Start(std::shared_ptr<Detail::RepeatedWork> self) {
      underWay = true;
      value.reset();
      failure = nullptr;
      Detail::PostToWorkers(std::move(self));
    }

    void Announce() {
      const std::shared_ptr<Detail::RepeatedWork> kept = std::move(announcing);
      underWay = false;
      if (waiter == nullptr) return;
      // The run was skipped for a wait that has gone, and another has come since.
      if (!ran) return Start(kept);
      std::exchange(waiter, nullptr)->continuation.Resume();
    }

    void Forget(const Waiter& gone) {
      if (waiter != &gone) return;
      waiter = nullptr;
      abandoned = true;
    }

    Result Take() {
      if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
      if constexpr (!std::is_void_v<Result>) return std::move(*value);
    }

    const std::function<Result()> work;
    std::atomic<bool> abandoned = false;
    bool ran = false;  // these three are written by the worker
    std::optional<Detail::ValueOf<Result>> value;
    std::exception_ptr failure;
    std::shared_ptr<Detail::RepeatedWork> announcing;
    Waiter* waiter = nullptr;  // main thread
    bool underWay = false;     // main thread
  };

  std::shared_ptr<State> state;
};

}  // namespace Corvendale
