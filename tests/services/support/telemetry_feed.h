#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>

#include "services/telemetry_listeners.h"

namespace Corvendale::Testing {

// Both telemetry listeners, fed with records in place of envelopes. Whatever is sent counts as the newest, and a
// subscriber's exception reaches the test.
//
//   telemetry.Send<AltitudeAgl>(42.0);
//   telemetry.Send<DroneLocation>(Location(60.1, 24.9), otherDroneId);
class TelemetryFeed : public ITelemetryListener, public ITelemetryListener2 {
 public:
  static constexpr Uuid kDroneId{0xD0, 0x1};

  // Stamped with the time of Clock, and always later than the one before.
  template <class T>
  void Send(decltype(T::Value) value, const Uuid& entityId = kDroneId) {
    T record;
    record.Timestamp = NextTimestamp();
    record.Value = std::move(value);
    record.EntityId = entityId;
    SendRecord(record);
  }

  // For OnTelemetry, and for OnTelemetryOf if the record names its entity.
  template <class T>
  void SendRecord(const T& record) {
    Publish(values[{typeid(T), std::nullopt}], record);
    if constexpr (requires { record.EntityId; }) Publish(values[{typeid(T), record.EntityId}], record);
  }

  // For OnEntityAppear, which hears of each id once.
  template <class T>
  void SendEntity(const T& entity) {
    Sightings& sightings = entities[typeid(T)];
    if (sightings.known.insert_or_assign(entity.Id, std::make_shared<T>(entity)).second) {
      sightings.appeared.Send(&entity);
    }
  }

  std::uint64_t NextTimestamp();

 private:
  struct Value {
    std::shared_ptr<void> record;
    Signal<const void*> changed;
  };

  struct Sightings {
    std::map<Uuid, std::shared_ptr<void>> known;
    Signal<const void*> appeared;
  };

  using ValueKey = std::pair<std::type_index, std::optional<Uuid>>;

  template <class T>
  static void Publish(Value& value, const T& record) {
    if (!value.record) value.record = std::make_shared<T>();
    *static_cast<T*>(value.record.get()) = record;
    value.changed.Send(&record);
  }

  Subscription Subscribe(const ValueKey& key, const RecordCallback& callback);
  const void* Find(const ValueKey& key) const;

  Subscription SubscribeToValue(const std::type_info& type, RecordCallback callback) override;
  Subscription SubscribeToEntities(const std::type_info& type, RecordCallback callback) override;
  Subscription SubscribeToValueOf(const std::type_info& type, const Uuid& entityId, RecordCallback callback) override;
  const void* FindValue(const std::type_info& type) const override;
  const void* FindEntity(const std::type_info& type, const Uuid& id) const override;
  const void* FindValueOf(const std::type_info& type, const Uuid& entityId) const override;

  std::map<ValueKey, Value> values;
  std::map<std::type_index, Sightings> entities;
  std::uint64_t lastTimestamp = 0;
};

}  // namespace Corvendale::Testing
