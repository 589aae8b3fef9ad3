#pragma once

#include <functional>

#include "core/async/clock.h"
#include "core/async/signal.h"
#include "core/async/wait_list.h"

namespace Corvendale {

// Where other threads' work and timers enter the main thread. The frame loop pumps it once a frame.
class Dispatcher {
 public:
  // Any thread. The work has no owner, so it must hold only what it keeps alive; a Mailbox is the owned form.
  static void Post(std::function<void()> work);
  // Runs posted work, empties the mailboxes and resumes the tasks whose delay is over. Failures are logged.
  static void Pump();
  // Calls back in every Pump.
  static Subscription OnPump(std::function<void()> callback);
};

// Waits for the first Pump after this much time has passed on Clock.
WaitList::Waiter Delay(Duration duration);
// For a loop that must not drift: `co_await DelayUntil(next += 1s)`.
WaitList::Waiter DelayUntil(Instant due);
// Waits for the next Pump.
WaitList::Waiter Yield();

}  // namespace Corvendale
