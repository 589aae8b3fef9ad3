/*
 * Keeps a signal's callbacks in subscription order and lets them be removed while a send is
 * running. Removal only marks a slot; Sweep erases marked slots once no Sending is left, so the
 * indexes of a running send stay valid. Subscription::Dispose reaches Remove through a weak
 * pointer, so it does nothing once the list is gone.
 */
#include "core/async/signal.h"

#include <algorithm>

namespace Corvendale {

namespace Detail {

// The size is taken once, so slots appended during the send lie beyond its end.
SlotList::Sending::Sending(std::shared_ptr<SlotList> slots) : list(std::move(slots)), size(list->slots.size()) {
  ++list->sendDepth;
}

SlotList::Sending::~Sending() {
  --list->sendDepth;
  list->Sweep();
}

std::uint64_t SlotList::Add(std::unique_ptr<Slot> slot) {
  slot->id = ++lastId;
  slots.push_back(std::move(slot));
  ++live;
  return lastId;
}

void SlotList::Remove(std::uint64_t id) {
  // Ids only grow and erasing keeps their order, so a binary search works.
  const auto found = std::ranges::lower_bound(slots, id, {}, [](const auto& slot) { return slot->id; });
  if (found == slots.end() || (*found)->id != id || (*found)->removed) return;
  (*found)->removed = true;
  --live;
  Sweep();
}

void SlotList::Clear() {
  for (const auto& slot : slots) slot->removed = true;
  live = 0;
  Sweep();
}

void SlotList::Sweep() {
  // One at a time and out of the list first: a callback's captures may subscribe or unsubscribe as they die.
  while (sendDepth == 0 && slots.size() > live) {
    const auto found = std::ranges::find_if(slots, [](const auto& slot) { return slot->removed; });
    const std::unique_ptr<Slot> dying = std::move(*found);
    slots.erase(found);
  }
}

}  // namespace Detail

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    Dispose();
    list = std::move(other.list);
    id = std::exchange(other.id, 0);
  }
  return *this;
}

void Subscription::Dispose() {
  // Both fields are emptied first, because Remove may destroy a callback that owns this
  // subscription.
  const std::uint64_t registration = std::exchange(id, 0);
  if (const auto slots = std::exchange(list, {}).lock()) slots->Remove(registration);
}

}  // namespace Corvendale
