/*
 * Keeps the newest record of each type, and of each type and entity, and hands it to subscribers
 * as an untyped pointer. Values without an entity are filed under an empty optional, so both kinds
 * share one map and the same two helpers.
 */
#include "tests/services/support/telemetry_feed.h"

#include <algorithm>

#include "core/async/clock.h"

namespace Corvendale::Testing {

std::uint64_t TelemetryFeed::NextTimestamp() {
  // With a last stamp of 1000, a clock at 1000 gives 1001 and a clock at 5000 gives 5000.
  return lastTimestamp = std::max(lastTimestamp + 1, Clock::UnixMilliseconds());
}

Subscription TelemetryFeed::Subscribe(const ValueKey& key, const RecordCallback& callback) {
  // Creates the entry if nothing was sent yet, so one can subscribe before the first record.
  Value& value = values[key];
  if (value.record) callback(value.record.get());
  return value.changed.Subscribe(callback);
}

const void* TelemetryFeed::Find(const ValueKey& key) const {
  const auto value = values.find(key);
  return value != values.end() ? value->second.record.get() : nullptr;
}

Subscription TelemetryFeed::SubscribeToValue(const std::type_info& type, RecordCallback callback) {
  return Subscribe({type, std::nullopt}, callback);
}

Subscription TelemetryFeed::SubscribeToEntities(const std::type_info& type, RecordCallback callback) {
  Sightings& sightings = entities[type];
  // A late subscriber first hears of the entities already known, then of new ones.
  for (const auto& [id, entity] : sightings.known) callback(entity.get());
  return sightings.appeared.Subscribe(std::move(callback));
}

Subscription TelemetryFeed::SubscribeToValueOf(const std::type_info& type, const Uuid& entityId,
                                               RecordCallback callback) {
  return Subscribe({type, entityId}, callback);
}

const void* TelemetryFeed::FindValue(const std::type_info& type) const { return Find({type, std::nullopt}); }

const void* TelemetryFeed::FindEntity(const std::type_info& type, const Uuid& id) const {
  const auto sightings = entities.find(type);
  if (sightings == entities.end() || !sightings->second.known.contains(id)) return nullptr;
  return sightings->second.known.at(id).get();
}

const void* TelemetryFeed::FindValueOf(const std::type_info& type, const Uuid& entityId) const {
  return Find({type, entityId});
}

}  // namespace Corvendale::Testing
