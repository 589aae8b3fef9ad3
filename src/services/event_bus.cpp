/*
 * Delivers events through one channel for each event type. A channel keeps the latest record, the
 * last record of each key, and the subscribers. A send stores the record first, then tells the
 * listeners to every event, then the type's own subscribers, so a callback that asks for the
 * current value finds the new one. Records are held without their static type, and the EventType's
 * functions create, assign and destroy them. For replayed types, a new subscriber hears stored
 * records while it subscribes.
 */
#include "services/event_bus.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/logging/logger.h"

namespace Corvendale {

namespace {

const Logger kLog("EventBusService");

void LogEvent(const AnyEvent& event) {
  if (event.Type().isLogged && kLog.IsEnabled(LogLevel::Debug)) {
    // Given whole, so that only the same event again is a repeat, not any other of its type.
    kLog.Write(LogLevel::Debug, "Event: " + event.ToString());
  }
}

}  // namespace

// What stands behind EventBus<T>, written once for all event types.
class EventChannel {
 public:
  EventChannel(const EventType& type, const Signal<const AnyEvent&>& onEveryEvent)
      : type(type), onEveryEvent(onEveryEvent), log(fmt::format("Event<{}>", type.name)) {}

  void Send(const void* record) {
    // The channel's own slot, sent again, would change under the subscribers at a nested send.
    if (record == latest.get()) return Send(Copy(record).get());

    type.assign(latest.get(), record);
    Store(record);
    // Listeners get the sender's record rather than the stored one, so a nested send that
    // overwrites the slot does not change what they are reading.
    onEveryEvent.Send(AnyEvent(type, record));
    subscribers.SendGuarded([this](const std::exception_ptr& failure) { LogFailure(failure); }, record);
  }

  Subscription Subscribe(RecordCallback callback) {
    // With nothing to replay, the callback can go straight to the list.
    if (!IsReplayable(latest.get())) return subscribers.Subscribe(std::move(callback));

    // Shared, because the subscriber list keeps the callback while the replay below calls it as
    // well.
    const auto shared = std::make_shared<RecordCallback>(std::move(callback));
    // Subscribed before the replay, so that the callback also hears what it sends itself. The
    // replay reads a copy, which such a send cannot change.
    Subscription subscription = subscribers.Subscribe([shared](const void* record) { (*shared)(record); });
    SafeCall(*shared, Copy(latest.get()).get());
    return subscription;
  }

  // Unlike the overload above, this replays the last record of every key that the filter accepts:
  // with keys 1, 2 and 3 stored and a filter for 2 and 3, the callback runs twice before this
  // returns.
  Subscription Subscribe(RecordFilter filter, RecordCallback callback) {
    const auto shared = std::make_shared<FilteredCallback>(std::move(filter), std::move(callback));
    Subscription subscription = subscribers.Subscribe([shared](const void* record) {
      if (shared->filter(record)) shared->callback(record);
    });
    // By index and up to the present end: a callback may send, and hears of the keys it adds through the send.
    for (std::size_t i = 0, count = byKey.size(); i < count; ++i) {
      const void* stored = byKey[i].record.get();
      if (IsReplayable(stored) && shared->filter(stored)) SafeCall(shared->callback, Copy(stored).get());
    }
    return subscription;
  }

  const void* Latest() const { return latest.get(); }

  // A key that was never sent gives the empty record, not null. The pointer is to the channel's
  // own storage, so a later send for that key changes what it shows.
  const void* Stored(int key) const {
    const auto entry = std::ranges::find(byKey, key, &Entry::key);
    return entry != byKey.end() ? entry->record.get() : empty.get();
  }

 private:
  using Record = std::unique_ptr<void, void (*)(void*)>;

  struct Entry {
    int key;
    Record record;
  };

  struct FilteredCallback {
    RecordFilter filter;
    RecordCallback callback;
  };

  Record MakeEmpty() const { return {type.create(), type.destroy}; }

  Record Copy(const void* record) const {
    Record copy = MakeEmpty();
    type.assign(copy.get(), record);
    return copy;
  }

  void Store(const void* record) {
    const int key = type.key(record);
    // A known key is overwritten in place, which keeps its position in the replay order and the
    // address that Stored has handed out.
    if (const auto entry = std::ranges::find(byKey, key, &Entry::key); entry != byKey.end()) {
      type.assign(entry->record.get(), record);
    } else {
      byKey.push_back({key, Copy(record)});
    }
  }

  // The second condition keeps a channel that has had no event from replaying its default record,
  // where the type counts that as having no value.
  bool IsReplayable(const void* record) const { return type.isReplayed && type.hasValue(record); }

  // An exception let out of the replay would leave Subscribe too, and the new subscription would
  // be lost with it. Here it is logged, and the subscriber stays.
  void SafeCall(const RecordCallback& callback, const void* record) const {
    try {
      callback(record);
    } catch (...) {
      LogFailure(std::current_exception());
    }
  }

  void LogFailure(const std::exception_ptr& failure) const { log.Error(failure, "Event callback failed!"); }

  // Both are held by reference, so the type and the signal must outlive the channel. The type must
  // also stay declared ahead of the records, whose initialisers call MakeEmpty.
  const EventType& type;
  const Signal<const AnyEvent&>& onEveryEvent;
  const Logger log;
  const Record empty = MakeEmpty();
  const Record latest = MakeEmpty();
  std::vector<Entry> byKey;  // in the order the keys first appeared; most types have one, the buttons some dozens
  Signal<const void*> subscribers;
};

namespace Detail {

void SendOn(EventChannel& channel, const void* record) { channel.Send(record); }

Subscription SubscribeTo(EventChannel& channel, RecordCallback callback) {
  return channel.Subscribe(std::move(callback));
}

Subscription SubscribeTo(EventChannel& channel, RecordFilter filter, RecordCallback callback) {
  return channel.Subscribe(std::move(filter), std::move(callback));
}

const void* LatestOn(const EventChannel& channel) { return channel.Latest(); }

const void* StoredOn(const EventChannel& channel, int key) { return channel.Stored(key); }

}  // namespace Detail

// Keyed by address, so an event type must be represented by one EventType object throughout. The
// map's nodes do not move as it grows, so references to channels stay valid.
struct EventBusService::Channels : std::unordered_map<const EventType*, EventChannel> {};

EventBusService::EventBusService(bool logEditorEvents) : channels(std::make_unique<Channels>()) {
  if (logEditorEvents) eventLog = OnEveryEvent.Subscribe(LogEvent);
}

// Defined here, where Channels is a complete type, as the unique_ptr needs in order to destroy it.
EventBusService::~EventBusService() = default;

EventChannel& EventBusService::Channel(const EventType& type) {
  // Makes the channel at the first use of its type, whether by a send, a subscription or a read,
  // and finds the same one afterwards.
  return channels->try_emplace(&type, type, OnEveryEvent).first->second;
}

}  // namespace Corvendale
