#pragma once

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/record.h"

// The JSON form of records, from their field lists. Slow to compile: include it in source files only.

namespace Corvendale {

using Json = nlohmann::ordered_json;

// Text that is not the expected JSON. The message never quotes it, as it may hold secrets.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws JsonError, also for nesting deep enough to exhaust the stack.
Json ParseJson(std::string_view text);
// On one line, or with one member a line and two blanks per level. Invalid UTF-8 becomes U+FFFD.
std::string CompactJson(const Json& json);
std::string IndentedJson(const Json& json);

// Takes records, named enumerations (by name), numbers, texts, optionals, vectors and maps with integer keys.
template <class T>
Json ToJson(const T& value);

// Fills `value` in place. Member names match in any letter case; missing members keep their value and unknown ones are
// ignored. A null empties an optional, leaves a text or record as it is, and is dropped from a list. Throws JsonError
// with the member's `name` for a value of the wrong type.
template <class T>
void FromJson(const Json& json, T& value, std::string_view name = "the document");

namespace Detail {

const Json* FindMember(const Json& object, std::string_view name);
void RequireJson(bool fits, std::string_view name);
Json NumberToJson(double value);
Json NumberToJson(float value);
double NumberFromJson(const Json& json, std::string_view name);
int KeyFromJson(std::string_view key, std::string_view name);

// Also from a whole number written with a fraction or an exponent, as a hand edit may leave it: 150.0 or 1.5e2.
template <class T>
T IntegerFromJson(const Json& json, std::string_view name) {
  if (json.is_number_float()) {
    const double number = json.get<double>();
    const bool fits = std::trunc(number) == number && number >= static_cast<double>(std::numeric_limits<T>::min()) &&
                      number < std::ldexp(1.0, std::numeric_limits<T>::digits);
    RequireJson(fits, name);
    return static_cast<T>(number);
  }
  RequireJson(json.is_number_integer(), name);
  RequireJson(json.is_number_unsigned() ? std::in_range<T>(json.get<std::uint64_t>())
                                        : std::in_range<T>(json.get<std::int64_t>()),
              name);
  return json.get<T>();
}

template <class T>
T ScalarFromJson(const Json& json, std::string_view name) {
  if constexpr (std::is_same_v<T, bool>) {
    RequireJson(json.is_boolean(), name);
    return json.get<bool>();
  } else if constexpr (NamedEnum<T>) {
    if (!json.is_string()) return static_cast<T>(IntegerFromJson<int>(json, name));
    const std::optional<T> member = ParseEnum<T>(json.get_ref<const std::string&>());
    RequireJson(member.has_value(), name);
    return member.value_or(T{});
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(NumberFromJson(json, name));
  } else {
    return IntegerFromJson<T>(json, name);
  }
}

template <class T>
void ContainerFromJson(const Json& json, T& container, std::string_view name) {
  container.clear();
  if constexpr (requires { typename T::mapped_type; }) {
    RequireJson(json.is_object(), name);
    for (const auto& entry : json.items()) FromJson(entry.value(), container[KeyFromJson(entry.key(), name)], name);
  } else {
    RequireJson(json.is_array(), name);
    for (const Json& entry : json) {
      if (!entry.is_null()) FromJson(entry, container.emplace_back(), name);
    }
  }
}

}  // namespace Detail

template <class T>
Json ToJson(const T& value) {
  if constexpr (Record<T>) {
    Json object = Json::object();
    ForEachField(value, [&](std::string_view name, const auto& field) { object[std::string(name)] = ToJson(field); });
    return object;
  } else if constexpr (NamedEnum<T>) {
    return EnumName(value).empty() ? Json(static_cast<int>(value)) : Json(EnumName(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return Detail::NumberToJson(value);
  } else if constexpr (std::is_integral_v<T> || std::is_same_v<T, std::string>) {
    return value;
  } else if constexpr (requires { value.has_value(); }) {
    return value ? ToJson(*value) : Json();
  } else if constexpr (requires { typename T::mapped_type; }) {
    Json object = Json::object();
    for (const auto& [key, entry] : value) object[std::to_string(key)] = ToJson(entry);
    return object;
  } else {
    Json array = Json::array();
    for (const auto& entry : value) array.push_back(ToJson(entry));
    return array;
  }
}

template <class T>
void FromJson(const Json& json, T& value, std::string_view name) {
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    value = Detail::ScalarFromJson<T>(json, name);
  } else if constexpr (requires { value.has_value(); }) {
    value.reset();
    if (!json.is_null()) FromJson(json, value.emplace(), name);
  } else if (json.is_null()) {
    return;
  } else if constexpr (Record<T>) {
    Detail::RequireJson(json.is_object(), name);
    ForEachField(value, [&](std::string_view fieldName, auto& field) {
      if (const Json* member = Detail::FindMember(json, fieldName)) FromJson(*member, field, fieldName);
    });
  } else if constexpr (std::is_same_v<T, std::string>) {
    Detail::RequireJson(json.is_primitive(), name);
    value = json.is_string() ? json.get<std::string>() : json.dump();
  } else {
    Detail::ContainerFromJson(json, value, name);
  }
}

}  // namespace Corvendale
