#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>

#include "core/records/uuid.h"

namespace Corvendale {

// A subscriber and a predicate. The record is valid only during the call.
template <class T>
using ActionInRef = std::function<void(const T&)>;
template <class T>
using FilterInRef = std::function<bool(const T&)>;

// A record that may be empty, as a default one is, and says when it was taken in Unix milliseconds.
template <class T>
concept MaybeInstant = requires(const T& record) {
  { record.HasValue() } -> std::same_as<bool>;
  { record.Timestamp } -> std::convertible_to<std::uint64_t>;
};

// Describes a thing that has an identity of its own.
template <class T>
concept TelemetryEntity = MaybeInstant<T> && std::same_as<decltype(T::Id), Uuid>;

// A timed value about an entity.
template <class T>
concept ReferencesEntity = MaybeInstant<T> && std::same_as<decltype(T::EntityId), Uuid>;

// A timed value's short text form, which leaves out its entity.
template <MaybeInstant T>
std::string InstantText(const T& record) {
  if (!record.HasValue()) return fmt::format("{}(No value)", TypeName<T>());
  return fmt::format("{}(Timestamp = {}, Value = {})", TypeName<T>(), record.Timestamp, ToString(record.Value));
}

}  // namespace Corvendale
