#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>

#include "core/async/signal.h"
#include "core/logging/logger.h"
#include "core/tools/bounded_map.h"
#include "core/tools/cache.h"
#include "services/record_callback.h"
#include "telemetry/listeners/converters.h"

// What the listeners keep of one record type. Main thread only.

namespace Corvendale::Telemetry {

// A holder's callbacks. One that fails is logged and disturbs nobody.
class RecordSubscribers {
 public:
  explicit RecordSubscribers(const Logger& log) : log(log) {}

  // Calls the new callback at once with each of the records.
  Subscription Add(RecordCallback callback, std::span<const void* const> replayed);
  void Notify(const void* record) const;
  bool Empty() const { return callbacks.Empty(); }

 private:
  void LogFailure(const std::exception_ptr& failure) const;

  const Logger& log;
  Signal<const void*> callbacks;
};

// The newest record of a series; one that is not strictly newer is ignored.
class PlainHolder {
 public:
  PlainHolder(const Converter& converter, const Logger& log);

  // Offers the record that the converter has just made.
  void NextValue(std::uint64_t timestamp);
  Subscription Add(RecordCallback callback);
  // Always the same address.
  const void* CurrentValue() const { return value->Address(); }
  bool HasSubscribers() const { return !subscribers.Empty(); }

 private:
  const Converter& converter;
  std::unique_ptr<RecordBox> value;
  std::uint64_t newest = 0;
  RecordSubscribers subscribers;
};

// Runs one converter on envelopes and hands its records to the derived class.
class ConvertingHolder {
 public:
  explicit ConvertingHolder(std::unique_ptr<Converter> converter);
  virtual ~ConvertingHolder() = default;
  ConvertingHolder(const ConvertingHolder&) = delete;
  ConvertingHolder& operator=(const ConvertingHolder&) = delete;

  const std::type_info& Type() const { return converter->Type(); }

  void OnData(const DataEnvelope& envelope) {
    if (Converter::Stamp stamp; converter->Convert(envelope, stamp)) NextValue(stamp);
  }

 protected:
  const std::unique_ptr<Converter> converter;
  const Logger log;

 private:
  virtual void NextValue(const Converter::Stamp& stamp) = 0;
};

// The newest value, whichever entity it belongs to.
class Holder final : public ConvertingHolder {
 public:
  using ConvertingHolder::ConvertingHolder;

  Subscription Add(RecordCallback callback) { return held.Add(std::move(callback)); }
  const void* CurrentValue() const { return held.CurrentValue(); }

 private:
  void NextValue(const Converter::Stamp& stamp) override;

  PlainHolder held{*converter, log};
};

// The newest value of each entity. An entity that somebody follows is never pushed out.
class ReferencesHolderDelegate final : public ConvertingHolder {
 public:
  using ConvertingHolder::ConvertingHolder;

  Subscription Add(const Uuid& entityId, RecordCallback callback);
  // Null for an entity that neither a value nor a subscription has named.
  const void* CurrentValue(const Uuid& entityId) const;

 private:
  void NextValue(const Converter::Stamp& stamp) override;
  PlainHolder& HolderOf(const Uuid& entityId);

  BoundedMap<Uuid, PlainHolder> idToHolder{kMaxEntities};
  bool warnedOfPushOut = false;
};

// Every entity seen, with the record last received for it. Subscribers hear of each entity once, and again should it
// come back after it was pushed out.
class EntityHolder final : public ConvertingHolder {
 public:
  using ConvertingHolder::ConvertingHolder;

  // Replays the known entities in the order of their ids.
  Subscription Add(RecordCallback callback);
  // Null for an entity never seen.
  const void* EntityById(const Uuid& id) const;

 private:
  using Entities = Cache<Uuid, std::shared_ptr<RecordBox>>;

  void NextValue(const Converter::Stamp& stamp) override;
  void OnPushedOut(const Entities::Entry& entry);

  bool warnedOfPushOut = false;
  bool pushedOut = false;  // by the entity being added
  // Stamped with each record's own timestamp.
  Entities entities{kMaxEntities, [this](const Entities::Entry& entry) { OnPushedOut(entry); }};
  RecordSubscribers subscribers{log};
};

}  // namespace Corvendale::Telemetry
