#pragma once

#include <typeinfo>
#include <utility>

#include "core/async/signal.h"
#include "core/records/uuid.h"
#include "services/record_callback.h"

// How components receive telemetry, usually through Listeners and Services. Main thread only. Every operation throws
// for a record type that the listener does not hold; a callback's failure is logged and disturbs nobody.

namespace Corvendale {

namespace Detail {

template <class T>
const T& RecordOrEmpty(const void* record) {
  static const T kEmpty{};
  return record != nullptr ? *static_cast<const T*>(record) : kEmpty;
}

}  // namespace Detail

// The newest value of each telemetry type, whichever entity it belongs to.
class ITelemetryListener {
 public:
  virtual ~ITelemetryListener() = default;

  // Calls back at once with the held value, if there is one, and then with every newer value.
  template <class T, class Callback>
  Subscription OnTelemetry(Callback callback) {
    return SubscribeToValue(typeid(T), MakeRecordCallback<T>(std::move(callback)));
  }

  // The empty record before the first value.
  template <class T>
  const T& CurrentTelemetryValue() const {
    return Detail::RecordOrEmpty<T>(FindValue(typeid(T)));
  }

 private:
  virtual Subscription SubscribeToValue(const std::type_info& type, RecordCallback callback) = 0;
  // The held record of that type; null stands for the empty record.
  virtual const void* FindValue(const std::type_info& type) const = 0;
};

// The entities seen so far, and the newest value of each telemetry type for each of them.
class ITelemetryListener2 {
 public:
  virtual ~ITelemetryListener2() = default;

  // Calls back at once with every known entity, and then with each entity when it is first seen.
  template <class T, class Callback>
  Subscription OnEntityAppear(Callback callback) {
    return SubscribeToEntities(typeid(T), MakeRecordCallback<T>(std::move(callback)));
  }

  // Never calls back: no source tells that an entity has left, and the listener forgets none.
  template <class T, class Callback>
  Subscription OnEntityGone(Callback /*callback*/) {
    return {};
  }

  // The empty record for an id that was never seen.
  template <class T>
  T EntityById(const Uuid& id) const {
    return Detail::RecordOrEmpty<T>(FindEntity(typeid(T), id));
  }

  // Calls back at once with the entity's held value, if there is one, and then with every newer value of that entity.
  template <class T, class Entity, class Callback>
  Subscription OnTelemetryOf(const Entity& ofEntity, Callback callback) {
    return SubscribeToValueOf(typeid(T), ofEntity.Id, MakeRecordCallback<T>(std::move(callback)));
  }

  // The empty record before the entity's first value.
  template <class T>
  T CurrentTelemetryValueOf(const Uuid& entityId) const {
    return Detail::RecordOrEmpty<T>(FindValueOf(typeid(T), entityId));
  }

 private:
  virtual Subscription SubscribeToEntities(const std::type_info& type, RecordCallback callback) = 0;
  virtual Subscription SubscribeToValueOf(const std::type_info& type, const Uuid& entityId,
                                          RecordCallback callback) = 0;
  // The held record; null stands for the empty record.
  virtual const void* FindEntity(const std::type_info& type, const Uuid& id) const = 0;
  virtual const void* FindValueOf(const std::type_info& type, const Uuid& entityId) const = 0;
};

}  // namespace Corvendale
