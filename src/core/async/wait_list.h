#pragma once

#include <coroutine>
#include <limits>

#include "core/async/task.h"

namespace Corvendale {

// Tasks that wait for the same occasion, such as the next frame. Main thread only; waiting allocates nothing.
class WaitList {
 public:
  class [[nodiscard]] Waiter {
   public:
    Waiter(WaitList& list, double due) : list(&list), due(due) {}
    ~Waiter() { Unlink(); }
    Waiter(const Waiter& other) : list(other.list), due(other.due) {}
    Waiter& operator=(const Waiter&) = delete;

    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> waiting) {
      continuation = Continuation(waiting);
      LinkBefore(list->head);
    }
    void await_resume() const noexcept {}

   private:
    friend class WaitList;
    void LinkBefore(Waiter& successor);
    void Unlink();

    WaitList* list;
    double due;
    Continuation continuation;
    Waiter* previous = this;
    Waiter* next = this;
  };

  WaitList() = default;
  WaitList(const WaitList&) = delete;
  WaitList& operator=(const WaitList&) = delete;

  // Waits for the next Resume whose `now` has reached `due`. Whoever owns the list chooses the unit.
  Waiter Wait(double due = -kAlways) { return {*this, due}; }
  // Resumes the due tasks in the order they began to wait. One that waits again is left for the next call.
  void Resume(double now = kAlways);
  bool Empty() const { return head.next == &head; }

 private:
  static constexpr double kAlways = std::numeric_limits<double>::infinity();

  Waiter head{*this, 0};
};

}  // namespace Corvendale
