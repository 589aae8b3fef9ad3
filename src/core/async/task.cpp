/*
 * Runs started tasks and settles who frees them. Start wraps a task in a strand and resumes it up
 * to its first wait; later resumptions come through Continuation::Resume. Resume frees a strand
 * that has finished or was cancelled while running, and Cancel frees one that is waiting.
 */
#include "core/async/task.h"

#include <memory>

#include "core/logging/logger.h"

namespace Corvendale {

namespace {

const Logger kLog("Task");

void Free(Detail::Strand* strand) {
  const std::unique_ptr<Detail::Strand> owned(strand);
  owned->outermost.destroy();
}

}  // namespace

void Continuation::Resume() const {
  // Copied to a local, as the awaiter that holds this Continuation may die during the resume.
  Detail::Strand* const resumed = strand;
  if (resumed->owner == nullptr) return;

  resumed->running = true;
  handle.resume();
  resumed->running = false;

  if (resumed->owner != nullptr) {
    if (!resumed->outermost.done()) return;
    resumed->owner->strands.erase(resumed->place);
    resumed->owner = nullptr;
  }
  // The failure lies in the outermost coroutine's frame, so it is read before Free destroys that.
  if (*resumed->failure) kLog.Error(*resumed->failure, "Task failed!");
  Free(resumed);
}

void TaskScope::Start(Task<> task) {
  const auto handle = std::exchange(task.handle, nullptr);
  auto* strand = new Detail::Strand{.outermost = handle, .failure = &handle.promise().failure, .owner = this};
  strand->place = strands.insert(strands.end(), strand);
  handle.promise().strand = strand;
  Continuation(handle).Resume();
}

void TaskScope::Restart(Task<> task) {
  Cancel();
  Start(std::move(task));
}

void TaskScope::Cancel() {
  // Destructors in a destroyed frame may start or cancel tasks, so the list is read afresh each
  // round.
  while (!strands.empty()) {
    Detail::Strand* const strand = strands.back();
    strands.pop_back();
    strand->owner = nullptr;
    // A running strand is freed by the Resume beneath it on the stack.
    if (!strand->running) Free(strand);
  }
}

}  // namespace Corvendale
