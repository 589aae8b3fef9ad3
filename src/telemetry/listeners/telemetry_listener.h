#pragma once

#include <memory>
#include <vector>

#include "services/telemetry_listeners.h"
#include "telemetry/telemetry_source.h"

namespace Corvendale::Telemetry {

class EntityHolder;
class Holder;
class ReferencesHolderDelegate;

// Turns the hub's envelopes into the newest value of each type.
class TelemetryListener final : public ITelemetryListener {
 public:
  explicit TelemetryListener(ITelemetrySource& hub);
  ~TelemetryListener() override;

  // Leaves the hub. The values held can still be read and subscribed to.
  void Dispose() { envelopes.Dispose(); }

 private:
  Subscription SubscribeToValue(const std::type_info& type, RecordCallback callback) override;
  const void* FindValue(const std::type_info& type) const override;

  std::vector<std::unique_ptr<Holder>> holders;
  Subscription envelopes;
};

// Turns the hub's envelopes into entities and the newest values of each.
class TelemetryListener2 final : public ITelemetryListener2 {
 public:
  explicit TelemetryListener2(ITelemetrySource& hub);
  ~TelemetryListener2() override;

  // Leaves the hub. The entities and values held can still be read and subscribed to.
  void Dispose() { envelopes.Dispose(); }

 private:
  Subscription SubscribeToEntities(const std::type_info& type, RecordCallback callback) override;
  Subscription SubscribeToValueOf(const std::type_info& type, const Uuid& entityId, RecordCallback callback) override;
  const void* FindEntity(const std::type_info& type, const Uuid& id) const override;
  const void* FindValueOf(const std::type_info& type, const Uuid& entityId) const override;

  std::vector<std::unique_ptr<EntityHolder>> entityHolders;
  std::vector<std::unique_ptr<ReferencesHolderDelegate>> referencesHolders;
  Subscription envelopes;
};

}  // namespace Corvendale::Telemetry
