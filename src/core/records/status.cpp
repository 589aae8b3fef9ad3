/*
 * Builds status events from telemetry, and writes and reads traffic events as one-line JSON. Both
 * JSON directions walk the record's field list: ToJson passes each field through ToMember, while
 * FromJson looks up each field's member and checks it with Fits before storing it.
 */
#include "core/records/status.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/tools/strings.h"
#include "proto/telemetry.pb.h"

namespace Corvendale {
namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json ToMember(const T& field) {
  if constexpr (std::is_same_v<T, float>) {
    // Through its shortest text, so that 0.1 is not written as 0.10000000149011612.
    return std::isfinite(field) ? Json::parse(fmt::format("{}", field)) : Json();
  } else {
    // Enums become their numbers here, and a double that is not finite is dumped as null.
    return field;
  }
}

// The library would convert a number that does not fit, with undefined results.
template <class T>
bool Fits(const Json& member) {
  if constexpr (std::is_enum_v<T>) {
    // The number need only fit the underlying type, so one that the enum doesn't list is accepted.
    return Fits<std::underlying_type_t<T>>(member);
  } else if constexpr (std::is_same_v<T, bool>) {
    return member.is_boolean();
  } else if constexpr (std::is_integral_v<T>) {
    // Unsigned comes first because is_number_integer holds for it too, and 18446744073709551615
    // read as int64 would become -1 and pass for an int.
    if (member.is_number_unsigned()) return std::in_range<T>(member.get<std::uint64_t>());
    return member.is_number_integer() && std::in_range<T>(member.get<std::int64_t>());
  } else if constexpr (std::is_floating_point_v<T>) {
    // For a float field this refuses 1e39, which is a valid double.
    return member.is_number() && std::abs(member.get<double>()) <= std::numeric_limits<T>::max();
  } else {
    return member.is_string();
  }
}

}  // namespace

SystemStatusEvent SystemStatusEvent::FromTelemetry(const Wire::VehicleTelemetry& telemetry) {
  return {telemetry.timestamp(),
          {telemetry.vehicle_id_hi(), telemetry.vehicle_id_lo()},
          telemetry.system_status_message(),
          telemetry.system_status_is_urgent(),
          static_cast<SystemStatusWarningLevel>(telemetry.system_status_warning_level())};
}

std::string SafeSkyTrafficEvent::ToJson() const {
  Json object;
  ForEachField(*this, [&](std::string_view name, const auto& field) { object[std::string(name)] = ToMember(field); });
  // No field has this name, so FromJson passes over it.
  object["Key"] = 0;
  constexpr int kOneLine = -1;
  return object.dump(kOneLine, ' ', false, Json::error_handler_t::replace);
}

SafeSkyTrafficEvent SafeSkyTrafficEvent::FromJson(std::string_view line) {
  const Json object = Json::parse(line);
  if (!object.is_object()) throw std::invalid_argument("A traffic record must be a JSON object");
  SafeSkyTrafficEvent event;
  ForEachField(event, [&]<class T>(std::string_view name, T& field) {
    // The member in the text is ignored, as any record read without an error counts as having a
    // value.
    if (name == "HasValue") return;
    for (const auto& member : object.items()) {
      // The loop goes on after a match, so among names that differ only in case the last non-null
      // one wins, and each must fit.
      if (member.value().is_null() || !EqualsIgnoreCase(member.key(), name)) continue;
      if (!Fits<T>(member.value())) throw std::invalid_argument(fmt::format("Bad {} in a traffic record", name));
      member.value().get_to(field);
    }
  });
  event.HasValue = true;
  return event;
}

}  // namespace Corvendale
