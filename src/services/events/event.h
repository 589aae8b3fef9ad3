#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/records/record.h"

// An event is a record that owns or shares all it carries, since the bus replays it long after it was sent. This
// macro, after the fields, adds HasValue, a constructor that takes the listed fields and sets HasValue, and a default
// constructor whose empty record stands for "no event".
//
//   struct FloorLevelEvent {
//     float Level = 0;
//     ORVANE_EVENT(FloorLevelEvent, Level);
//   };
//   Services::Send(FloorLevelEvent(-1.6f));
//
// The bus keeps the latest event of each `int Key() const`; a type without one has the single key 0.
#define ORVANE_EVENT(Type, first, ...)                                                                             \
  Type() = default;                                                                                                \
  explicit(true __VA_OPT__(&&false)) Type(decltype(first) first##Value ORVANE_EACH(ORVANE_PARAMETER, __VA_ARGS__)) \
      : first(std::move(first##Value)) ORVANE_EACH(ORVANE_INITIALIZER, __VA_ARGS__), HasValue(true) {}             \
  bool operator==(const struct Type&) const = default;                                                             \
  bool HasValue = false;                                                                                           \
  ORVANE_RECORD(Type, first __VA_OPT__(, ) __VA_ARGS__)

// Inside an event, after its fields: the bus keeps the latest event of each value of `field`, an enumeration, and
// `When(value)` is the filter for one of them.
#define ORVANE_KEYED_BY(field)                                          \
  int Key() const { return static_cast<int>(field); }                   \
  static auto When(decltype(field) value) {                             \
    return [value](const auto& event) { return event.field == value; }; \
  }

// An event addressed by its first field, the enumeration Target, and kept by it.
#define ORVANE_TARGETED_EVENT(Type, ...) \
  ORVANE_KEYED_BY(Target)                \
  ORVANE_EVENT(Type, __VA_ARGS__)

// Applies a macro to each of up to nine further fields.
#define ORVANE_EACH(macro, ...) \
  __VA_OPT__(ORVANE_RESCAN(ORVANE_RESCAN(ORVANE_RESCAN(ORVANE_EACH_STEP(macro, __VA_ARGS__)))))
#define ORVANE_EACH_STEP(macro, field, ...) \
  macro(field) __VA_OPT__(ORVANE_EACH_AGAIN ORVANE_PARENTHESES(macro, __VA_ARGS__))
#define ORVANE_EACH_AGAIN() ORVANE_EACH_STEP
#define ORVANE_PARENTHESES ()
#define ORVANE_RESCAN(...) ORVANE_SCAN(ORVANE_SCAN(__VA_ARGS__))
#define ORVANE_SCAN(...) __VA_ARGS__
#define ORVANE_PARAMETER(field) , decltype(field) field##Value
#define ORVANE_INITIALIZER(field) , field(std::move(field##Value))

namespace Corvendale {

// All that the bus knows of an event type; its operations take records of that type. A type that declares
// `kSkipEventLogging` stays out of the event log, one that declares `kNoCallbackOnSubscription` is never replayed.
struct EventType {
  std::string_view name;
  bool isLogged;
  bool isReplayed;
  void* (*create)();
  void (*destroy)(void* record);
  void (*assign)(void* record, const void* from);
  int (*key)(const void* record);
  bool (*hasValue)(const void* record);
  std::string (*text)(const void* record);
};

namespace Detail {

template <class T>
struct EventOperations {
  static constexpr bool kSkipsLogging = requires { requires T::kSkipEventLogging; };
  static constexpr bool kSkipsReplay = requires { requires T::kNoCallbackOnSubscription; };

  static void* Create() { return new T(); }
  static void Destroy(void* record) { delete static_cast<T*>(record); }
  static void Assign(void* record, const void* from) { *static_cast<T*>(record) = *static_cast<const T*>(from); }
  static bool HasValue(const void* record) { return static_cast<const T*>(record)->HasValue; }
  static std::string Text(const void* record) { return ToString(*static_cast<const T*>(record)); }

  static int Key([[maybe_unused]] const void* record) {
    if constexpr (requires(const T event) { event.Key(); }) {
      return static_cast<const T*>(record)->Key();
    } else {
      return 0;
    }
  }

  static constexpr EventType Describe() {
    return {TypeName<T>(), !kSkipsLogging, !kSkipsReplay, Create, Destroy, Assign, Key, HasValue, Text};
  }
};

}  // namespace Detail

// Its address is the type's identity on the bus.
template <class T>
inline constexpr EventType kEventType = Detail::EventOperations<T>::Describe();

}  // namespace Corvendale
