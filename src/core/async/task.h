#pragma once

#include <coroutine>
#include <exception>
#include <list>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// Coroutines with an owner. Everything here belongs to the main thread.
//
//   Task<> Beacon::Run() {
//     for (;;) {
//       Send();
//       co_await Delay(1s);
//     }
//   }
//   tasks.Start(Run());  // `TaskScope tasks` is the owner's last member
//
// There are no cancellation tokens. Cancelling destroys the coroutine where it waits, with all it is waiting for, so
// clean-up belongs in destructors (see Finally). A coroutine takes its parameters by value and is never a capturing
// lambda. GCC 12 mishandles lambdas and aggregates built inside a co_await expression: name them first.

namespace Corvendale {

class TaskScope;

namespace Detail {

// A started task together with the chain of tasks it awaits.
struct Strand {
  std::coroutine_handle<> outermost;
  std::exception_ptr* failure = nullptr;
  TaskScope* owner = nullptr;  // null once cancelled
  std::list<Strand*>::iterator place;
  bool running = false;
};

struct PromiseBase {
  struct Finish : std::suspend_always {
    template <class Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> finished) const noexcept {
      const PromiseBase& promise = finished.promise();
      if (promise.awaiting && promise.strand->owner != nullptr) return promise.awaiting;
      return std::noop_coroutine();
    }
  };

  std::suspend_always initial_suspend() const noexcept { return {}; }
  Finish final_suspend() const noexcept { return {}; }
  void unhandled_exception() { failure = std::current_exception(); }

  Strand* strand = nullptr;
  std::coroutine_handle<> awaiting;
  std::exception_ptr failure;
};

template <class T>
struct Returning : PromiseBase {
  void return_value(T result) { value.emplace(std::move(result)); }
  std::optional<T> value;
};

template <>
struct Returning<void> : PromiseBase {
  void return_void() const {}
};

}  // namespace Detail

// The place where a task waits. An awaiter keeps one, calls Resume once, and forgets it in its own destructor.
class Continuation {
 public:
  Continuation() = default;
  template <class Promise>
  explicit Continuation(std::coroutine_handle<Promise> waiting) : handle(waiting), strand(waiting.promise().strand) {}

  // Runs the task until it next waits. The awaiter, and this object with it, may be gone on return.
  void Resume() const;

 private:
  std::coroutine_handle<> handle;
  Detail::Strand* strand = nullptr;
};

// A coroutine that does nothing until it is awaited or given to a TaskScope. Awaiting rethrows its exception.
template <class T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type : Detail::Returning<T> {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
  };

  Task(Task&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
  ~Task() {
    if (handle) handle.destroy();
  }

  bool await_ready() const noexcept { return false; }

  template <class Promise>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> awaiting) noexcept {
    Detail::Strand* strand = awaiting.promise().strand;
    if (strand->owner == nullptr) return std::noop_coroutine();
    handle.promise().strand = strand;
    handle.promise().awaiting = awaiting;
    return handle;
  }

  T await_resume() {
    auto& promise = handle.promise();
    if (promise.failure) std::rethrow_exception(promise.failure);
    if constexpr (!std::is_void_v<T>) {
      if (!promise.value) throw std::logic_error("A task ended without its value");
      return std::move(*promise.value);
    }
  }

 private:
  friend class TaskScope;
  explicit Task(std::coroutine_handle<promise_type> handle) : handle(handle) {}

  std::coroutine_handle<promise_type> handle;
};

// Owns running tasks, and cancels them when it goes away. Declare it after everything its tasks use.
class TaskScope {
 public:
  TaskScope() = default;
  ~TaskScope() { Cancel(); }
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

  // Runs the task at once, up to its first wait. An exception that escapes it is logged and ends only that task.
  void Start(Task<> task);
  // Cancels what runs, then starts.
  void Restart(Task<> task);
  // A task that cancels itself runs on to its next co_await or its end.
  void Cancel();
  bool IsRunning() const { return !strands.empty(); }

 private:
  friend class Continuation;
  std::list<Detail::Strand*> strands;
};

// Calls a function when its scope ends: by return, by exception or by the cancellation of the task it stands in.
template <class Function>
class [[nodiscard]] Finally {
 public:
  explicit Finally(Function function) : function(std::move(function)) {}
  ~Finally() { function(); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  Function function;
};

}  // namespace Corvendale
