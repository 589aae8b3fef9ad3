#include "traffic/client/traffic_service.h"

#include <algorithm>
#include <cmath>

#include "core/records/json.h"
#include "core/tools/strings.h"

namespace Corvendale::Traffic {

namespace {

// The fields that the service may send as numbers with a fraction though they are whole.
constexpr std::string_view kWholeNumbers[] = {
    "last_update", "altitude_accuracy", "altitude", "vertical_rate", "accuracy", "course", "ground_speed"};

bool IsWholeNumberField(std::string_view name) {
  return std::ranges::any_of(kWholeNumbers, [&](std::string_view field) { return EqualsIgnoreCase(name, field); });
}

// Rounds fractions of whole-number fields and drops their nulls; leaves what is out of range to be refused.
Json Loosened(const Json& entry) {
  Json loosened = entry;
  for (auto member = loosened.begin(); member != loosened.end();) {
    if (!IsWholeNumberField(member.key())) {
      ++member;
    } else if (member->is_null()) {
      member = loosened.erase(member);
    } else {
      if (member->is_number_float()) {
        const double rounded = std::nearbyint(member->get<double>());
        if (std::abs(rounded) < 9e15) *member = static_cast<std::int64_t>(rounded);
      }
      ++member;
    }
  }
  return loosened;
}

bool HasNumber(const Json& entry, std::string_view name) {
  const Json* member = Detail::FindMember(entry, name);
  return member != nullptr && member->is_number();
}

}  // namespace

std::string RequestBody(const RequestData& drone) {
  Json body = Json::array();
  body.push_back(ToJson(drone));
  return CompactJson(body);
}

TrafficAnswer ParseTraffic(std::string_view answer) {
  const Json json = ParseJson(answer);
  if (!json.is_array()) throw JsonError("The traffic service's answer is not an array");
  TrafficAnswer traffic;
  for (const Json& entry : json) {
    if (entry.is_null()) continue;
    // Without a position there is no telling where the aircraft is: at 0°, 0° it would be drawn in a wrong direction.
    if (!entry.is_object() || !HasNumber(entry, "latitude") || !HasNumber(entry, "longitude")) {
      ++traffic.skipped;
      continue;
    }
    try {
      ResponseData aircraft;
      FromJson(Loosened(entry), aircraft, "an aircraft");
      traffic.aircraft.push_back(std::move(aircraft));
    } catch (const JsonError&) {
      ++traffic.skipped;
    }
  }
  return traffic;
}

}  // namespace Corvendale::Traffic
