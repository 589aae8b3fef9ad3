/*
 * Keeps the records that converters make and passes them to subscribers. An envelope enters
 * through OnData; if its converter makes a record, NextValue copies it into a box and then
 * notifies, so callbacks find the new value already held. Values go to one PlainHolder or to one
 * per entity, entities into a cache. Store has to follow its Convert directly, because a converter
 * remembers only its last record.
 */
#include "telemetry/listeners/holders.h"

#include <vector>

namespace Corvendale::Telemetry {
namespace {

constexpr std::size_t kEntitiesPerWarning = 1000;

void WarnOfFirstPushOut(bool& warned, const Logger& log) {
  if (std::exchange(warned, true)) return;
  log.Warning("More than {} entities: each new one now pushes out the one heard of longest ago", kMaxEntities);
}

}  // namespace

Subscription RecordSubscribers::Add(RecordCallback callback, std::span<const void* const> replayed) {
  // The replay comes first, so that the callback joins as it is, with no call of its own in between at every record.
  for (const void* record : replayed) {
    try {
      callback(record);
    } catch (...) {
      LogFailure(std::current_exception());
    }
  }
  return callbacks.Subscribe(std::move(callback));
}

void RecordSubscribers::Notify(const void* record) const {
  callbacks.SendGuarded([this](const std::exception_ptr& failure) { LogFailure(failure); }, record);
}

void RecordSubscribers::LogFailure(const std::exception_ptr& failure) const {
  log.Error(failure, "Telemetry callback failed!");
}

PlainHolder::PlainHolder(const Converter& converter, const Logger& log)
    : converter(converter), value(converter.NewBox()), subscribers(log) {}

void PlainHolder::NextValue(std::uint64_t timestamp) {
  // Since `newest` starts at 0, a record stamped 0 is never kept. Of the timestamps 5, 5, 4, 6
  // only the first and the last get through.
  if (timestamp <= newest) return;
  newest = timestamp;
  converter.Store(*value);
  subscribers.Notify(CurrentValue());
}

Subscription PlainHolder::Add(RecordCallback callback) {
  const void* const held = CurrentValue();
  // The span has length 0 until a first value has come, so the empty record is not replayed.
  return subscribers.Add(std::move(callback), {&held, newest != 0 ? 1U : 0U});
}

ConvertingHolder::ConvertingHolder(std::unique_ptr<Converter> converter)
    : converter(std::move(converter)), log(fmt::format("Telemetry<{}>", this->converter->RecordName())) {}

void Holder::NextValue(const Converter::Stamp& stamp) { held.NextValue(stamp.timestamp); }

Subscription ReferencesHolderDelegate::Add(const Uuid& entityId, RecordCallback callback) {
  return HolderOf(entityId).Add(std::move(callback));
}

const void* ReferencesHolderDelegate::CurrentValue(const Uuid& entityId) const {
  const PlainHolder* const found = idToHolder.Find(entityId);
  return found != nullptr ? found->CurrentValue() : nullptr;
}

void ReferencesHolderDelegate::NextValue(const Converter::Stamp& stamp) {
  HolderOf(stamp.entityId).NextValue(stamp.timestamp);
}

PlainHolder& ReferencesHolderDelegate::HolderOf(const Uuid& entityId) {
  // A holder is created for an unknown id even when only a subscription names it.
  const auto heard = idToHolder.Hear(
      entityId, [](const PlainHolder& holder) { return holder.HasSubscribers(); }, *converter, log);
  if (heard.pushedOut) WarnOfFirstPushOut(warnedOfPushOut, log);
  return heard.value;
}

Subscription EntityHolder::Add(RecordCallback callback) {
  std::vector<const void*> known;
  known.reserve(entities.Count());
  for (const Entities::Entry& entity : entities.CacheEnumerator()) known.push_back(entity.value->Address());
  return subscribers.Add(std::move(callback), known);
}

const void* EntityHolder::EntityById(const Uuid& id) const {
  const auto* const found = entities.Find(id);
  return found != nullptr ? (*found)->Address() : nullptr;
}

void EntityHolder::NextValue(const Converter::Stamp& stamp) {
  const auto* const known = entities.Find(stamp.entityId);
  // A known entity keeps its box, so pointers handed out earlier show the new record.
  std::shared_ptr<RecordBox> entity = known != nullptr ? *known : converter->NewBox();
  converter->Store(*entity);
  // Cleared first, because UpdateOrAdd may set it through OnPushedOut.
  pushedOut = false;
  if (entities.UpdateOrAdd(stamp.timestamp, stamp.entityId, entity)) return;
  // At the limit the count stays at 10,000, a multiple of 1000, so without the flag each push-out
  // would log growth.
  if (!pushedOut && entities.Count() % kEntitiesPerWarning == 0) {
    log.Warning("Entity cache grown to: {}", entities.Count());
  }
  subscribers.Notify(entity->Address());
}

void EntityHolder::OnPushedOut(const Entities::Entry&) {
  pushedOut = true;
  WarnOfFirstPushOut(warnedOfPushOut, log);
}

}  // namespace Corvendale::Telemetry
