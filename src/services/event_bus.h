#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/async/signal.h"
#include "services/events/event.h"
#include "services/record_callback.h"

// The event bus: one channel for each event record type. Main thread only; subscribers run inside the send.

namespace Corvendale {

class EventChannel;

// An event of any type, for the duration of a call.
class AnyEvent {
 public:
  AnyEvent(const EventType& type, const void* record) : type(&type), record(record) {}

  const EventType& Type() const { return *type; }
  const void* Record() const { return record; }
  std::string ToString() const { return type->text(record); }
  // Null for an event of another type.
  template <class T>
  const T* As() const {
    return type == &kEventType<T> ? static_cast<const T*>(record) : nullptr;
  }

 private:
  const EventType* type;
  const void* record;
};

namespace Detail {

void SendOn(EventChannel& channel, const void* record);
Subscription SubscribeTo(EventChannel& channel, RecordCallback callback);
Subscription SubscribeTo(EventChannel& channel, RecordFilter filter, RecordCallback callback);
const void* LatestOn(const EventChannel& channel);
const void* StoredOn(const EventChannel& channel, int key);

}  // namespace Detail

// A handle on the channel of one event type, valid as long as the EventBusService. A channel is state as well as
// signal: it keeps the latest event and the latest of each key, and replays them to new subscribers. A failing
// subscriber is logged and disturbs neither the others nor the sender.
template <class T>
class EventBus {
 public:
  explicit EventBus(EventChannel& channel) : channel(&channel) {}

  void Send(const T& event) const { Detail::SendOn(*channel, &event); }

  // Replays the latest event.
  template <class Callback>
  Subscription OnEvent(Callback callback) const {
    return Detail::SubscribeTo(*channel, MakeRecordCallback<T>(std::move(callback)));
  }

  // Replays the latest event of each key that passes the filter, in the order the keys first appeared.
  template <class Filter, class Callback>
  Subscription OnEvent(Filter filter, Callback callback) const {
    return Detail::SubscribeTo(*channel, MakeRecordFilter<T>(std::move(filter)),
                               MakeRecordCallback<T>(std::move(callback)));
  }

  // The empty record before the first send. The reference follows later sends.
  const T& LatestValue() const { return *static_cast<const T*>(Detail::LatestOn(*channel)); }
  // The empty record for a key that was never sent.
  T CurrentValue(int key) const { return *static_cast<const T*>(Detail::StoredOn(*channel, key)); }

 private:
  EventChannel* channel;
};

// Owns the channels, each made when it is first asked for, and writes the event log.
class EventBusService {
 public:
  explicit EventBusService(bool logEditorEvents = false);
  ~EventBusService();

  template <class T>
  EventBus<T> GetBus() {
    return EventBus<T>(Channel(kEventType<T>));
  }

  // Sees every event after it is stored and before its subscribers. A handler's exception reaches the sender.
  Signal<const AnyEvent&> OnEveryEvent;

 private:
  struct Channels;

  EventChannel& Channel(const EventType& type);

  std::unique_ptr<Channels> channels;
  Subscription eventLog;
};

}  // namespace Corvendale
