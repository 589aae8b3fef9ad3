#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "backend/auth/auth_interfaces.h"
#include "core/async/completion.h"

namespace Corvendale::Backend {

// Lets an object end the tasks that it has handed out, although their callers own them.
class Interrupter {
 public:
  Interrupter() = default;
  ~Interrupter() { Interrupt(); }
  Interrupter(const Interrupter&) = delete;
  Interrupter& operator=(const Interrupter&) = delete;

  // The task's outcome, unless Interrupt comes first: that cancels the task and throws OperationCancelled.
  template <class T>
  Task<T> Guard(Task<T> task) const {
    return Run(state, std::move(task));
  }

  // Holds for later tasks too.
  void Interrupt() {
    if (!std::exchange(state->interrupted, true)) state->interruption.Send();
  }

 private:
  struct State {
    bool interrupted = false;
    Signal<> interruption;
  };

  template <class T>
  static Task<T> Run(std::shared_ptr<State> state, Task<T> task) {
    if (state->interrupted) throw OperationCancelled();
    const Completion<std::optional<Detail::ValueOf<T>>> outcome;
    TaskScope work;
    const Subscription interruption = state->interruption.Subscribe([&] {
      outcome.Set(std::nullopt);
      work.Cancel();
    });
    work.Start(Detail::Forward(std::move(task), outcome));
    auto result = co_await outcome.Wait();
    if (!result) throw OperationCancelled();
    if constexpr (!std::is_void_v<T>) co_return std::move(*result);
  }

  std::shared_ptr<State> state = std::make_shared<State>();
};

}  // namespace Corvendale::Backend
