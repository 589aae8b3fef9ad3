#include "core/async/wait_list.h"

namespace Corvendale {

void WaitList::Waiter::LinkBefore(Waiter& successor) {
  previous = successor.previous;
  next = &successor;
  previous->next = this;
  next->previous = this;
}

void WaitList::Waiter::Unlink() {
  previous->next = next;
  next->previous = previous;
  previous = next = this;
}

void WaitList::Resume(double now) {
  // The due waiters move to a list of their own, so a resumed task may cancel any of them or destroy this list.
  Waiter batch(*this, 0);
  for (Waiter* waiter = head.next; waiter != &head;) {
    Waiter* const following = waiter->next;
    if (waiter->due <= now) {
      waiter->Unlink();
      waiter->LinkBefore(batch);
    }
    waiter = following;
  }
  while (batch.next != &batch) {
    Waiter* const waiter = batch.next;
    waiter->Unlink();
    waiter->continuation.Resume();
  }
}

}  // namespace Corvendale
