#pragma once

#include <exception>
#include <optional>
#include <stdexcept>

#include "core/async/completion.h"
#include "tests/support/waiting.h"

namespace Corvendale::Testing {

// Runs a task and keeps how it ended. Destroying it cancels the task.
template <class T>
class Running {
 public:
  explicit Running(Task<T> task) { scope.Start(Keep(std::move(task))); }

  bool IsDone() const { return !scope.IsRunning(); }

  // Pumps the dispatcher until the task ends, then gives its result or throws its exception.
  Detail::ValueOf<T> Result() {
    if (!IsDone() && !PumpUntil([this] { return IsDone(); })) throw std::logic_error("The task did not end");
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
  }

 private:
  Task<> Keep(Task<T> task) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
        value.emplace();
      } else {
        value.emplace(co_await task);
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }

  std::optional<Detail::ValueOf<T>> value;
  std::exception_ptr failure;
  TaskScope scope;
};

// The task's result, or its exception.
template <class T>
Detail::ValueOf<T> Await(Task<T> task) {
  return Running<T>(std::move(task)).Result();
}

}  // namespace Corvendale::Testing
