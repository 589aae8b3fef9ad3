#include "telemetry/listeners/telemetry_listener.h"

#include <stdexcept>

#include "core/tools/type_name.h"
#include "telemetry/listeners/holders.h"

namespace Corvendale::Telemetry {
namespace {

const Logger kListenerLog("TelemetryListener");
const Logger kListener2Log("TelemetryListener2");

template <class Kind>
std::vector<std::unique_ptr<Kind>> MakeHolders(Converters converters) {
  std::vector<std::unique_ptr<Kind>> holders;
  for (auto& converter : converters) holders.push_back(std::make_unique<Kind>(std::move(converter)));
  return holders;
}

template <class Kind>
Kind& HolderOf(const std::vector<std::unique_ptr<Kind>>& holders, const std::type_info& type) {
  // A type has one type_info in the program, which a pass by address finds without comparing names; the pass by
  // equality is for a type_info that another library holds of its own.
  for (const auto& holder : holders) {
    if (&holder->Type() == &type) return *holder;
  }
  for (const auto& holder : holders) {
    if (holder->Type() == type) return *holder;
  }
  const std::string name = FullTypeName(type);
  throw std::logic_error(fmt::format("Unknown listener type: Corvendale.Std.Types.{}, please register it before using",
                                     name.substr(name.rfind(':') + 1)));
}

}  // namespace

TelemetryListener::TelemetryListener(ITelemetrySource& hub) : holders(MakeHolders<Holder>(NewestValueConverters())) {
  kListenerLog.Info("Creating ...");
  envelopes = hub.OnData.Subscribe([this](const DataEnvelope& envelope) {
    for (const auto& holder : holders) holder->OnData(envelope);
  });
}

TelemetryListener::~TelemetryListener() = default;

Subscription TelemetryListener::SubscribeToValue(const std::type_info& type, RecordCallback callback) {
  return HolderOf(holders, type).Add(std::move(callback));
}

const void* TelemetryListener::FindValue(const std::type_info& type) const {
  return HolderOf(holders, type).CurrentValue();
}

TelemetryListener2::TelemetryListener2(ITelemetrySource& hub)
    : entityHolders(MakeHolders<EntityHolder>(EntityConverters())),
      referencesHolders(MakeHolders<ReferencesHolderDelegate>(PerEntityValueConverters())) {
  kListener2Log.Info("Creating ...");
  envelopes = hub.OnData.Subscribe([this](const DataEnvelope& envelope) {
    for (const auto& holder : entityHolders) holder->OnData(envelope);
    for (const auto& holder : referencesHolders) holder->OnData(envelope);
  });
}

TelemetryListener2::~TelemetryListener2() = default;

Subscription TelemetryListener2::SubscribeToEntities(const std::type_info& type, RecordCallback callback) {
  return HolderOf(entityHolders, type).Add(std::move(callback));
}

Subscription TelemetryListener2::SubscribeToValueOf(const std::type_info& type, const Uuid& entityId,
                                                    RecordCallback callback) {
  return HolderOf(referencesHolders, type).Add(entityId, std::move(callback));
}

const void* TelemetryListener2::FindEntity(const std::type_info& type, const Uuid& id) const {
  return HolderOf(entityHolders, type).EntityById(id);
}

const void* TelemetryListener2::FindValueOf(const std::type_info& type, const Uuid& entityId) const {
  return HolderOf(referencesHolders, type).CurrentValue(entityId);
}

}  // namespace Corvendale::Telemetry
