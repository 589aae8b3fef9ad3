#pragma once

#include <cmath>
#include <exception>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/async/signal.h"

namespace Corvendale {

namespace Detail {

void LogPropertyFailure(std::string_view eventName, const std::exception_ptr& failure);

// NaN equals NaN, and shared objects compare by their contents where they have an equality.
template <class T>
bool IsSameValue(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>) {
    return a == b || (std::isnan(a) && std::isnan(b));
  } else if constexpr (requires { a.get(), *a == *b; }) {
    return a == b || (a && b && *a == *b);
  } else {
    return a == b;
  }
}

}  // namespace Detail

// A value that tells its subscribers when it really changes. It belongs to one thread. A handler's failure is logged
// and ends that one notification; the writer does not see it.
template <class T>
class EventProperty {
 public:
  using Equality = std::function<bool(const T&, const T&)>;

  explicit EventProperty(T initialValue = {}, Equality areEqual = Detail::IsSameValue<T>)
      : currentValue(std::move(initialValue)), areEqual(std::move(areEqual)) {}

  const T& Value() const { return currentValue; }

  void Set(T value) {
    if (areEqual(value, currentValue)) return;
    const T from = std::exchange(currentValue, value);
    Raise("ValueChanged", ValueChanged, value);
    value = currentValue;  // a handler may have set yet another
    Raise("ValueChangedFromTo", ValueChangedFromTo, from, value);
  }

  // Mutable, so that an owner can hand the property out as const: open to subscribers, closed to writers.
  mutable Signal<const T&> ValueChanged;
  mutable Signal<const T&, const T&> ValueChangedFromTo;

 private:
  template <class... Args>
  static void Raise(std::string_view eventName, const Signal<const Args&...>& signal, const Args&... args) {
    try {
      signal.Send(args...);
    } catch (...) {
      Detail::LogPropertyFailure(eventName, std::current_exception());
    }
  }

  T currentValue;
  Equality areEqual;
};

}  // namespace Corvendale
