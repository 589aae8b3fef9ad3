/*
 * Converts one JSON data message into envelopes and hands them to the caller's sink one by one, in
 * the order of the items. Convert checks the message, then treats each item by its type: a
 * detection yields a measurement, a drone item yields telemetry if it has a location. Before
 * either, the module is announced if FirstHeard finds it new. The two caches behind FirstHeard are
 * the only state kept between calls, and nothing here locks them.
 */
#include "links/mqtt/kestrafeed_conversions.h"

#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/async/clock.h"
#include "core/logging/logger.h"
#include "core/tools/md5_tool.h"
#include "core/tools/strings.h"
#include "links/vehicle.h"
#include "proto/envelope.pb.h"

namespace Corvendale::Links {
namespace {

using Json = nlohmann::json;

const Logger kLog("KestrafeedConversions");

// The prefixes go into the ids, so changing one gives every module of that kind a new id.
constexpr const char* kIdPrefixSensor = "KestrafeedId.Sensor";
constexpr const char* kIdPrefixDrone = "KestrafeedId.Drone";
constexpr std::size_t kMostLoggedCharacters = 1000;

// Names match in any letter case, and null counts as missing.
const Json* Member(const Json& object, std::string_view name) {
  // Throws if the value is not an object. Keys come in sorted order, and the first match that is
  // not null wins: {"ID": null, "id": "a"} gives "a". The pointer returned lives only as long as
  // the object.
  for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) {
    if (EqualsIgnoreCase(key, name) && !value.is_null()) return &value;
  }
  return nullptr;
}

// A number stands for its digits.
std::optional<std::string> Text(const Json& object, std::string_view name) {
  const Json* value = Member(object, name);
  if (value == nullptr) return std::nullopt;
  // Digits are written anew from the parsed number, so 4.50 becomes "4.5". Anything but a number
  // or a string throws.
  return value->is_number() ? value->dump() : value->get<std::string>();
}

std::string RequiredText(const Json& object, std::string_view name) {
  auto text = Text(object, name);
  if (!text) throw std::runtime_error(fmt::format("{} is missing", name));
  return std::move(*text);
}

// The number may stand in quotes.
std::optional<double> Number(const Json& object, std::string_view name) {
  const Json* value = Member(object, name);
  if (value == nullptr) return std::nullopt;
  // The string "12.5" gives 12.5; text that is not valid JSON, such as an empty string, throws.
  return value->is_string() ? Json::parse(value->get<std::string>()).get<double>() : value->get<double>();
}

std::uint64_t TimestampOf(const Json& message) {
  // Beyond 2^53 a double no longer holds every integer: 2^53 + 1 would be read as 2^53. The range
  // check also keeps the cast below defined, which drops any fraction.
  constexpr double kLargestExactInteger = 0x1p53;
  const auto timestamp = Number(message, "Timestamp");
  if (!timestamp) return Clock::UnixMilliseconds();
  if (*timestamp < 0 || *timestamp > kLargestExactInteger) throw std::runtime_error("Timestamp is out of range");
  return static_cast<std::uint64_t>(*timestamp);
}

template <class Payload>
void CopyLocation(const Json& location, Payload& payload) {
  const auto latitude = Number(location, "Lat");
  const auto longitude = Number(location, "Lon");
  // A position is copied whole or not at all, while the fields below stand alone. Zero counts as
  // present.
  if (latitude && longitude) {
    payload.set_latitude(*latitude);
    payload.set_longitude(*longitude);
  }
  if (const auto speed = Number(location, "SpeedMs")) payload.set_speed(*speed);
  if (const auto heading = Number(location, "Heading")) payload.set_heading_deg(*heading);
  if (const auto altitude = Number(location, "AltM")) payload.set_altitude_agl(*altitude);
}

// The sensor or the drone of the module that sent a message.
struct Module {
  // The id is built from `name`, so `name` must stay declared before it. The prefix keeps the
  // sensor and the drone of one ModuleId apart.
  Module(const Json& message, const char* idPrefix)
      : name(RequiredText(message, "ModuleId")),
        id(Md5Tool::UuidFrom(idPrefix + name)),
        timestamp(TimestampOf(message)) {}

  std::string name;
  Uuid id;
  std::uint64_t timestamp;
};

DataEnvelope SensorOf(const Module& module, const std::string& serialCode) {
  DataEnvelope envelope;
  auto& sensor = *envelope.mutable_sensor();
  sensor.set_timestamp(module.timestamp);
  SetId(sensor, module.id);
  sensor.set_name(module.name);
  sensor.set_serial_code(serialCode);
  return envelope;
}

DataEnvelope MeasurementOf(const Module& module, const Json& item) {
  DataEnvelope envelope;
  auto& measurement = *envelope.mutable_sensor_measurement();
  measurement.set_timestamp(module.timestamp);
  measurement.set_sensor_id_hi(module.id.MostSignificantBits);
  measurement.set_sensor_id_lo(module.id.LeastSignificantBits);
  auto& recognition = *measurement.mutable_recognition();
  if (const Json* location = Member(item, "Location")) CopyLocation(*location, recognition);
  if (const auto probability = Number(item, "Probability"))
    recognition.set_probability(static_cast<float>(*probability));
  if (const auto id = Text(item, "Id")) recognition.set_id(*id);
  // Throws when there is no classification. The unfinished envelope is dropped, but a sensor
  // announcement already sent stands.
  recognition.set_recognized_as(RequiredText(item, "Classification"));
  return envelope;
}

DataEnvelope VehicleOf(const Module& module) {
  DataEnvelope envelope;
  auto& vehicle = *envelope.mutable_vehicle();
  vehicle.set_timestamp(module.timestamp);
  SetId(vehicle, module.id);
  vehicle.set_model(module.name);
  vehicle.set_vehicle_type(Wire::Vehicle::GENERIC_INTEGRATION);
  return envelope;
}

DataEnvelope TelemetryOf(const Module& module, const Json& location) {
  DataEnvelope envelope;
  auto& telemetry = Stamp(envelope.mutable_vehicle_telemetry(), module.id, module.timestamp);
  telemetry.set_vehicle_type(Wire::Vehicle::GENERIC_INTEGRATION);
  CopyLocation(location, telemetry);
  return envelope;
}

}  // namespace

void KestrafeedConversions::Convert(std::string_view json, const Sink& sink) {
  if (Trim(json).empty()) return;
  const Json message = Json::parse(json);
  if (message.is_null()) return;
  const auto sourceId = Text(message, "Id");
  if (!sourceId) {
    kLog.Warning("Data message has null 'id': {}", json.substr(0, kMostLoggedCharacters));
    return;
  }
  const Json* items = Member(message, "Data");
  // An empty array or object ends here with a warning; any other value that is not an array throws
  // at the loop.
  if (items == nullptr || items->empty()) {
    kLog.Warning("Data message has no payload: {}", json.substr(0, kMostLoggedCharacters));
    return;
  }
  for (const Json& item : items->get_ref<const Json::array_t&>()) {
    const auto type = Text(item, "Type");
    // A missing type equals neither name, so such an item is passed over silently, like one of an
    // unknown type.
    if (type == "d-od") {
      const Module sensor(message, kIdPrefixSensor);
      // The module is marked as announced before the sink runs, so it stays marked even if the
      // sink throws.
      if (FirstHeard(seenSensor, sensor.id, sensor.timestamp)) sink(SensorOf(sensor, *sourceId));
      sink(MeasurementOf(sensor, item));
    } else if (type == "d-mlc") {
      const Module drone(message, kIdPrefixDrone);
      if (FirstHeard(seenDrone, drone.id, drone.timestamp)) sink(VehicleOf(drone));
      if (const Json* location = Member(item, "Location")) sink(TelemetryOf(drone, *location));
    }
  }
}

bool KestrafeedConversions::FirstHeard(Cache<Uuid, std::uint8_t>& seen, const Uuid& module, std::uint64_t timestamp) {
  // The cache serves as a set: the stored 0 has no meaning, and only whether the key was already
  // there counts.
  return !seen.UpdateOrAdd(timestamp, module, 0);
}

}  // namespace Corvendale::Links
