// How each record is made from an envelope. A rule is a callable `bool(const DataEnvelope&, Record&)` that fills the
// record and returns true if the envelope carries one.

#include "telemetry/listeners/converters.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#include "core/records/entities.h"
#include "core/records/telemetry_values.h"
#include "core/records/wire_conversions.h"
#include "core/tools/bounded_map.h"
#include "core/tools/md5_tool.h"
#include "core/tools/numbers.h"
#include "proto/envelope.pb.h"

// A field as an optional.
#define READ(message, field) Present((message).has_##field(), (message).field())
// Readers of one field of a payload, and of the DJI part of entity values.
#define FIELD(field) [](const auto& payload) { return READ(payload, field); }
#define DJI_FIELD(field) [](const Wire::EntityValues& values) { return READ(values.values_dji(), field); }
// A reader of a sub-message or an enumeration, through one of the overloads of ValueOf.
#define CONVERTED(field) [](const auto& payload) { return Converted(payload.has_##field(), payload.field()); }
#define DJI_CONVERTED(field) [](const Wire::EntityValues& values) { return CONVERTED(field)(values.values_dji()); }

namespace Corvendale::Telemetry {
namespace {

using std::nullopt;
using std::optional;
using Wire::CAMERA;
using Wire::EntityValues;
using Wire::GIMBAL;
using Wire::REMOTE_CONTROLLER;
using Wire::SENSOR;
using Wire::UAV;
using Wire::VehicleTelemetry;

// Neither half of the id is checked for presence, so a payload sent without one gives an id made
// of protobuf defaults.
constexpr auto kVehicleId = [](const auto& payload) { return Uuid{payload.vehicle_id_hi(), payload.vehicle_id_lo()}; };
constexpr auto kOwnId = [](const auto& payload) { return Uuid{payload.id_hi(), payload.id_lo()}; };

// ---- Values. A number that is not finite counts as absent.

template <class T>
optional<T> Present(bool isSet, T value) {
  // A float or double has to be finite as well as set, so a field sent as NaN reads like one that
  // was not sent. For other types this line compiles to nothing and the flag alone decides.
  if constexpr (std::is_floating_point_v<T>) isSet = isSet && std::isfinite(value);
  return isSet ? optional(value) : nullopt;
}

optional<Location> LocationFrom(optional<double> latitude, optional<double> longitude) {
  // Both halves are needed: a latitude of 52.1 without a longitude gives no location, not one at
  // longitude 0.
  return latitude && longitude ? optional(Location(*latitude, *longitude)) : nullopt;
}

optional<Location> ValueOf(const Wire::Location& location) {
  return Present(std::isfinite(location.latitude()) && std::isfinite(location.longitude()), ToLocation(location));
}

optional<Attitude> ValueOf(const Wire::Orientation& angles) {
  // A NaN or an infinity in one term carries into the sum (even +inf and -inf together add up to
  // NaN), so a single test covers the three angles. One bad angle drops the whole attitude.
  return Present(std::isfinite(angles.heading_deg() + angles.pitch_deg() + angles.roll_deg()), ToAttitude(angles));
}

optional<Velocity> ValueOf(const Wire::Velocity& velocity) {
  return Present(std::isfinite(velocity.north() + velocity.east() + velocity.down()), ToVelocity(velocity));
}

optional<CameraModeKind> ValueOf(Wire::DjiCameraMode::Enum mode) { return ToLegacyEnum(mode); }
// The cast keeps the number without a check, so CameraModeKind has to number its modes as the
// legacy wire enumeration does. The DJI enumeration goes through ToLegacyEnum instead.
optional<CameraModeKind> ValueOf(Wire::CameraMode::Enum mode) { return static_cast<CameraModeKind>(mode); }

ObstacleSensorPosition PositionOf(Wire::DjiObstacleSensorPosition::Enum position) { return ToLegacyEnum(position); }
ObstacleSensorPosition PositionOf(Wire::ObstacleSensorPosition::Enum position) {
  // Relies on equal numbering of the two enumerations, as the cast for the camera mode does.
  return static_cast<ObstacleSensorPosition>(position);
}

// Each kind of obstacle sensor comes as a legacy message and as a DJI twin with the same fields.
template <class Sensor, class = decltype(&Sensor::sector1_distance_meters)>
optional<ObstacleSensor4Sector::Data> ValueOf(const Sensor& sensor) {
  // The distances are copied without a test for presence or finiteness; one that was not set reads
  // as its protobuf default.
  return {{PositionOf(sensor.position()), sensor.sector1_distance_meters(), sensor.sector2_distance_meters(),
           sensor.sector3_distance_meters(), sensor.sector4_distance_meters()}};
}

// The defaulted template argument removes this overload for messages without an obstacle_present
// accessor, so the fields of a message choose its ValueOf. The three sensor templates differ
// otherwise only in their return types, and a message with two of the tested accessors would make
// the call ambiguous.
template <class Sensor, class = decltype(&Sensor::obstacle_present)>
optional<ObstacleSensor1Sector::Data> ValueOf(const Sensor& sensor) {
  return {{PositionOf(sensor.position()), sensor.obstacle_present()}};
}

template <class Sensor, class = decltype(&Sensor::distance_meters)>
optional<ObstacleSensorInfrared::Data> ValueOf(const Sensor& sensor) {
  return {{PositionOf(sensor.position()), sensor.distance_meters()}};
}

// ValueOf runs only for a field that is set; otherwise an unset sub-message would be converted
// from its default instance and pass for a real value. New overloads of ValueOf belong above this
// template, because ordinary lookup from inside it sees only the declarations before it.
auto Converted(bool isSet, const auto& field) { return isSet ? ValueOf(field) : nullopt; }

// These readers accept any message with a field of that name, which is why ReadMotion and
// HomeIsSet can call them as well as the table.
constexpr auto kLocation = CONVERTED(location);
constexpr auto kHome = CONVERTED(home_location);
constexpr auto kOrientation = CONVERTED(orientation);
constexpr auto kVelocity = CONVERTED(velocity);

constexpr auto kLegacyLocation = [](const auto& payload) {
  return LocationFrom(READ(payload, latitude), READ(payload, longitude));
};

// As read: the heading is not folded, and an absent angle is 0.
Attitude LegacyAttitude(const auto& payload) {
  const auto heading = READ(payload, heading_deg);
  const auto pitch = READ(payload, pitch_deg);
  const auto roll = READ(payload, roll_deg);
  // With only a pitch of -30 the result is (0, -30, 0). The return type is not optional, so a
  // caller that must tell "no angles" from zero angles has to test the fields itself, as
  // LegacyGimbal does.
  return heading || pitch || roll ? Attitude(heading.value_or(0), pitch.value_or(0), roll.value_or(0)) : Attitude();
}

optional<Location> LegacyHome(const VehicleTelemetry& telemetry) {
  return LocationFrom(READ(telemetry, home_latitude), READ(telemetry, home_longitude));
}

optional<Attitude> LegacyGimbal(const Wire::Gimbal& gimbal) {
  // The pitch alone decides: a message with just a heading gives no record, and one with just a
  // pitch of -90 gives (0, -90, 0).
  return Present(READ(gimbal, pitch_deg).has_value(), LegacyAttitude(gimbal));
}

optional<double> HeightAboveGround(const EntityValues& values) {
  // An unset altitude sub-message needs no test of its own: protobuf then returns the default
  // instance, whose fields all report as not set. With only a height above takeoff of 30, the
  // result is 30.
  const auto aboveGround = READ(values.altitude(), abovegroundlevel);
  return aboveGround ? aboveGround : READ(values.altitude(), abovetakeofflevel);
}

optional<double> Wgs84(const EntityValues& values) { return READ(values.altitude(), wgs84); }

optional<bool> HomeIsSet(const EntityValues& values) {
  // A readable home location counts as proof and outranks the DJI flag, even one that says false.
  // The flag is consulted only when the location is absent or not finite.
  return kHome(values) ? true : READ(values.values_dji(), is_home_location_set);
}

// Entity values have the RTK position but not its horizontal deviations.
optional<float> NotCarried(const EntityValues&) { return nullopt; }

// Legacy senders may spread a vehicle's angles over several messages; the missing ones repeat its last.
class CachedAttitude {
 public:
  optional<Attitude> operator()(const VehicleTelemetry& telemetry) {
    const auto heading = READ(telemetry, heading_deg);
    const auto pitch = READ(telemetry, pitch_deg);
    const auto roll = READ(telemetry, roll_deg);
    // A message without angles leaves before the map is touched, so it neither produces a record
    // nor makes its vehicle count as heard.
    if (!heading && !pitch && !roll) return nullopt;
    // This is a reference into the map, so the assignment below both remembers the merged attitude
    // and returns it.
    Attitude& last = latest.Hear(kVehicleId(telemetry)).value;
    // After (90, 5, 1), a message with only a pitch of 7 gives (90, 7, 1). Merging follows the
    // order of arrival and ignores timestamps, so a message whose record a holder later drops as
    // too old still changes what the next one repeats.
    return last = Attitude(heading ? DegToDeg360(*heading) : last.Yaw, pitch.value_or(last.Pitch),
                           roll.value_or(last.Roll));
  }

 private:
  BoundedMap<Uuid, Attitude> latest{kMaxEntities};
};

// The same for the components of its velocity.
class CachedVelocity {
 public:
  optional<Velocity> operator()(const VehicleTelemetry& telemetry) {
    const auto north = READ(telemetry, velocity_x);
    const auto east = READ(telemetry, velocity_y);
    const auto down = READ(telemetry, velocity_z);
    if (!north && !east && !down) return nullopt;
    // Merged like the attitude: after (3, 0, -1), a message with only velocity_y = 2 gives (3, 2,
    // -1).
    Velocity& last = latest.Hear(kVehicleId(telemetry)).value;
    return last = Velocity(north.value_or(last.X), east.value_or(last.Y), down.value_or(last.Z));
  }

 private:
  BoundedMap<Uuid, Velocity> latest{kMaxEntities};
};

// ---- Rules.

Converter::Stamp EntityStamp(const auto& entity) {
  // The exception leaves through Converter::Convert. The rules call this only after they have
  // found something to convert, so an entity message that is of no interest to a record may lack
  // both fields.
  if (!entity.has_timestamp()) throw std::invalid_argument("The entity message has no timestamp");
  if (!entity.has_id()) throw std::invalid_argument("The entity message has no id");
  return {ToTimestampMillis(entity.timestamp()), ToUuid(entity.id())};
}

// The pointer leads into the envelope and is valid only as long as that is. Null stands both for
// another kind of payload and for an entity of another type.
const EntityValues* ValuesOf(const DataEnvelope& envelope, Wire::EntityType type) {
  return envelope.has_entity_values() && envelope.entity_values().entity_type() == type ? &envelope.entity_values()
                                                                                        : nullptr;
}

// A payload of the legacy message set, and the entity that its values belong to.
template <DataEnvelope::DataCase kCase, auto kPayload, auto kId>
struct Legacy {};

// These objects hold no data. They pass three template arguments to From: the case to match, the
// accessor of the payload and the reader of the id.
constexpr Legacy<DataEnvelope::kVehicleTelemetry, &DataEnvelope::vehicle_telemetry, kVehicleId> kTelemetry;
// Legacy camera and gimbal values are filed under the vehicle's id, while entity values of these
// types are filed under the id in the entity message.
constexpr Legacy<DataEnvelope::kCamera, &DataEnvelope::camera, kVehicleId> kCamera;
constexpr Legacy<DataEnvelope::kGimbal, &DataEnvelope::gimbal, kVehicleId> kGimbal;
constexpr Legacy<DataEnvelope::kRemoteController, &DataEnvelope::remote_controller, kOwnId> kController;
// The same payload under another id: the controller's battery level goes to its vehicle, its
// location to the controller itself. From entity values both go under the id of the remote
// controller entity.
constexpr Legacy<DataEnvelope::kRemoteController, &DataEnvelope::remote_controller, kVehicleId> kControllerOfVehicle;

// The rule of a value record: one reader for the values of entities of this type, one for a legacy payload.
template <DataEnvelope::DataCase kCase, auto kPayload, auto kId>
auto From(Wire::EntityType type, auto readEntity, Legacy<kCase, kPayload, kId>, auto readLegacy) {
  // The readers are copied into the closure, which makes any cache in them part of this one rule.
  // It has to be mutable because CachedAttitude and CachedVelocity change their maps when called.
  return [=](const DataEnvelope& envelope, auto& record) mutable {
    // A matching legacy payload settles the call: if its reader finds nothing, the result is false
    // and the entity branch is not tried.
    if (envelope.data_case() == kCase) {
      const auto& payload = (envelope.*kPayload)();
      const auto value = readLegacy(payload);
      // Value records are filled by position: timestamp, value, id. Without a value the record
      // keeps what it had, which is harmless as long as callers heed the false.
      if (value) record = {payload.timestamp(), *value, kId(payload)};
      return value.has_value();
    }
    const EntityValues* values = ValuesOf(envelope, type);
    const auto value = values ? readEntity(*values) : nullopt;
    // The value is tested before the stamp is read, so an entity message that merely lacks this
    // field gives false, where EntityStamp might throw.
    if (!value) return false;
    const auto [timestamp, id] = EntityStamp(*values);
    record = {timestamp, *value, id};
    return true;
  };
}

// Calls `use(entity message, its description)` if the envelope describes an entity of this type.
bool UseDescription(const DataEnvelope& envelope, Wire::EntityType type, auto use) {
  if (const EntityValues* values = ValuesOf(envelope, type); values && values->has_metadata()) {
    // The id and timestamp come from the first argument, the names from the second. The two calls
    // pass different message types, so `use` has to be a generic callable.
    use(*values, values->metadata());
    return true;
  }
  if (!envelope.has_entity_meta() || envelope.entity_meta().entity_type() != type) return false;
  // This message carries both its stamp and its description, hence the same argument twice.
  use(envelope.entity_meta(), envelope.entity_meta());
  return true;
}

bool IsDji(Wire::Platform platform) { return platform == Wire::DJI_M2 || platform == Wire::DJI_M3; }

// UNKNOWN counts as DJI. A legacy vehicle of unknown type therefore passes VehicleUnlessGeneric,
// while its telemetry makes no Vehicle2Movement.
bool MayBeDji(Wire::Vehicle::VehicleType type) {
  return type == Wire::Vehicle::UNKNOWN || type == Wire::Vehicle::DJI_DRONE;
}

bool AnyVehicle(const DataEnvelope& envelope, VehicleEntity& record) {
  if (envelope.has_vehicle()) {
    const Wire::Vehicle& vehicle = envelope.vehicle();
    // Entity records start with the id and then the timestamp, the reverse of the value records
    // that From fills.
    record = {kOwnId(vehicle), vehicle.timestamp(), vehicle.name(),
              vehicle.model(), vehicle.emulator(),  static_cast<VehicleType>(vehicle.vehicle_type())};
    return true;
  }
  return UseDescription(envelope, UAV, [&record](const auto& entity, const auto& description) {
    const auto [timestamp, id] = EntityStamp(entity);
    // The platform is reduced to two types: DJI_M2 and DJI_M3 give DjiDrone, every other platform
    // GenericIntegration.
    const auto type = IsDji(entity.platform()) ? VehicleType::DjiDrone : VehicleType::GenericIntegration;
    record = {id, timestamp, description.name(), description.model(), description.is_simulation(), type};
  });
}

bool VehicleUnlessGeneric(const DataEnvelope& envelope, VehicleEntity& record) {
  // The type test looks only at the legacy vehicle message. Descriptions in entity values or
  // entity metadata go on to AnyVehicle whatever their platform.
  return (!envelope.has_vehicle() || MayBeDji(envelope.vehicle().vehicle_type())) && AnyVehicle(envelope, record);
}

bool Controller(const DataEnvelope& envelope, RCEntity& record) {
  if (envelope.has_remote_controller()) {
    record = {kOwnId(envelope.remote_controller()), envelope.remote_controller().timestamp()};
    return true;
  }
  // The description is not used here, but it still has to be there: entity values without metadata
  // do not announce a controller.
  return UseDescription(envelope, REMOTE_CONTROLLER, [&record](const auto& entity, const auto&) {
    const auto [timestamp, id] = EntityStamp(entity);
    record = {id, timestamp};
  });
}

bool GroundSensor(const DataEnvelope& envelope, SensorEntity& record) {
  if (envelope.has_sensor()) {
    const Wire::Sensor& sensor = envelope.sensor();
    record = {kOwnId(sensor), sensor.timestamp(), sensor.name(), sensor.model(), sensor.serial_code()};
    return true;
  }
  return UseDescription(envelope, SENSOR, [&record](const auto& entity, const auto& description) {
    const auto [timestamp, id] = EntityStamp(entity);
    record = {id, timestamp, description.name(), description.model(), description.serial_code()};
  });
}

// These two fill what a vehicle's movement and a sensor's recognition have in common.
void ReadMotion(const EntityValues& values, auto& record) {
  // The stamp is read first, so a message that makes EntityStamp throw leaves the record as it
  // was.
  const auto [timestamp, id] = EntityStamp(values);
  record.Timestamp = timestamp;
  record.EntityId = id;
  // The converter fills the same record again and again, so each absent field has to be
  // overwritten with its default. Skipping one would leave the value of the previous envelope,
  // perhaps of another entity. The altitude is left to the callers, which choose it differently.
  record.Location = kLocation(values).value_or(Location());
  record.Attitude = kOrientation(values).value_or(Attitude());
  record.Velocity = kVelocity(values).value_or(Velocity());
  record.Speed = READ(values, air_speed).value_or(0);
}

void ReadLegacyMotion(const auto& payload, auto& record) {
  record.Location = kLegacyLocation(payload).value_or(Location());
  record.Attitude = LegacyAttitude(payload);
  // No velocity is read from these payloads, so the one left from an earlier entity message has to
  // be cleared. Timestamp and entity id are the caller's task, since a sensor measurement keeps
  // them outside the recognition.
  record.Velocity = {};
  record.Speed = READ(payload, speed).value_or(0);
  record.AltitudeAgl = READ(payload, altitude_agl).value_or(0);
}

bool Movement(const DataEnvelope& envelope, Vehicle2Movement& record) {
  if (const EntityValues* values = ValuesOf(envelope, UAV); values && !IsDji(values->platform())) {
    ReadMotion(*values, record);
    const auto aboveTakeoff = READ(values->altitude(), abovetakeofflevel);
    // The preference is the reverse of that in HeightAboveGround: with 30 above takeoff and 12
    // above ground, this record gets 30 while AltitudeAgl gets 12.
    record.AltitudeAgl = aboveTakeoff ? aboveTakeoff : READ(values->altitude(), abovegroundlevel);
    return true;
  }
  // Envelopes without vehicle telemetry, DJI entity values among them, arrive here too and read
  // protobuf's default instance. Only the type test below turns them away, so the default vehicle
  // type has to be one that MayBeDji accepts.
  const VehicleTelemetry& telemetry = envelope.vehicle_telemetry();
  if (MayBeDji(telemetry.vehicle_type())) return false;
  ReadLegacyMotion(telemetry, record);
  record.Timestamp = telemetry.timestamp();
  record.EntityId = kVehicleId(telemetry);
  return true;
}

bool Recognition(const DataEnvelope& envelope, SensorRecognition& record) {
  if (const EntityValues* values = ValuesOf(envelope, SENSOR)) {
    ReadMotion(*values, record);
    record.Id = values->id().hi();
    record.AltitudeAgl = READ(values->altitude(), abovegroundlevel).value_or(0);
    // Entity values supply neither of these two, so both are emptied to remove what a legacy
    // measurement may have left in the reused record.
    record.Probability.reset();
    record.RecognizedAs.clear();
    return true;
  }
  const Wire::SensorMeasurement& measurement = envelope.sensor_measurement();
  if (!measurement.has_recognition()) return false;
  const auto& recognition = measurement.recognition();
  ReadLegacyMotion(recognition, record);
  record.Timestamp = measurement.timestamp();
  // The entity is the sensor that made the measurement; what it recognized is told apart by Id.
  record.EntityId = {measurement.sensor_id_hi(), measurement.sensor_id_lo()};
  // The id is hashed to a number, so equal ids give equal numbers. A recognition without one takes
  // the high half of the sensor's id, so all such recognitions of a sensor share one Id.
  record.Id = recognition.has_id() ? Md5Tool::From(recognition.id()) : measurement.sensor_id_hi();
  record.Probability = READ(recognition, probability).value_or(0);
  record.RecognizedAs = recognition.recognized_as();
  return true;
}

// ---- The table.

template <class Record>
struct RuleOf;

// Make is a function, not a shared object, so that each converter gets a rule with caches of its
// own. RuleOf has no general definition: a record listed in a registry without a row here fails to
// compile.
#define RULE(Record, ...)                      \
  template <>                                  \
  struct RuleOf<Record> {                      \
    static auto Make() { return __VA_ARGS__; } \
  }

RULE(VehicleEntity, VehicleUnlessGeneric);
// AnyVehicle takes a VehicleEntity&, to which a Vehicle2Entity has to bind. This row skips the
// type test, so generic legacy vehicles appear as Vehicle2Entity but not as VehicleEntity.
RULE(Vehicle2Entity, AnyVehicle);
RULE(RCEntity, Controller);
RULE(SensorEntity, GroundSensor);
RULE(Vehicle2Movement, Movement);
RULE(SensorRecognition, Recognition);

// Each From row reads: entity type, reader of the entity values, legacy payload, reader of that
// payload. Both readers have to yield an optional of what the record's value accepts.
RULE(DroneLocation, From(UAV, kLocation, kTelemetry, kLegacyLocation));
RULE(HomeLocation, From(UAV, kHome, kTelemetry, LegacyHome));
RULE(IsHomeLocationSet, From(UAV, HomeIsSet, kTelemetry, FIELD(is_home_location_set)));
RULE(AltitudeAgl, From(UAV, HeightAboveGround, kTelemetry, FIELD(altitude_agl)));
RULE(AltitudeWgs84, From(UAV, Wgs84, kTelemetry, FIELD(altitude_wgs84)));
RULE(ObservedAltitude, From(UAV, FIELD(measured_distance_down), kTelemetry, FIELD(ultrasonic_height)));
// Only the legacy reader fills gaps from its cache; entity values bring the three angles in one
// message or none.
RULE(DroneAttitude, From(UAV, kOrientation, kTelemetry, CachedAttitude()));
RULE(DroneVelocity, From(UAV, kVelocity, kTelemetry, CachedVelocity()));
RULE(IsArmed, From(UAV, FIELD(is_armed), kTelemetry, FIELD(is_armed)));
RULE(IsFlying, From(UAV, FIELD(is_flying), kTelemetry, FIELD(is_flying)));
RULE(IsGoingHome, From(UAV, FIELD(is_going_home), kTelemetry, FIELD(is_going_home)));

RULE(VehicleBatteryLevel, From(UAV, FIELD(battery_level), kTelemetry, FIELD(battery_level)));
RULE(RemainingFlightTimeSeconds,
     From(UAV, DJI_FIELD(remaining_flight_time_sec), kTelemetry, FIELD(remaining_flight_time_seconds)));
RULE(BatteryNeededToGoHomePercentage,
     From(UAV, DJI_FIELD(battery_needed_to_go_home_prc), kTelemetry, FIELD(battery_needed_to_go_home_percentage)));
RULE(BatteryNeededToLandFromCurrentHeightPercentage,
     From(UAV, DJI_FIELD(battery_needed_to_land_prc), kTelemetry,
          FIELD(battery_needed_to_land_from_current_height_percentage)));
RULE(MaxRadiusAircraftCanFlyAndGoHomeMeters, From(UAV, DJI_FIELD(max_radius_can_fly_and_go_home_mtr), kTelemetry,
                                                  FIELD(max_radius_aircraft_can_fly_and_go_home_meters)));

RULE(SatelliteCount, From(UAV, FIELD(satellite_count), kTelemetry, FIELD(satellite_count)));
RULE(IsRtkBeingUsed, From(UAV, DJI_FIELD(is_rtk_being_used), kTelemetry, FIELD(is_rtk_being_used)));
RULE(IsRtkMaintainingAccuracy,
     From(UAV, DJI_FIELD(is_rtk_maintaining_accuracy), kTelemetry, FIELD(is_rtk_maintaining_accuracy)));
RULE(RtkLatitudeStd, From(UAV, NotCarried, kTelemetry, FIELD(rtk_latitude_std)));
RULE(RtkLongitudeStd, From(UAV, NotCarried, kTelemetry, FIELD(rtk_longitude_std)));
RULE(RtkAltitudeStd, From(UAV, DJI_FIELD(rtk_altitude_std), kTelemetry, FIELD(rtk_altitude_std)));

RULE(ObstacleSensor4Sector,
     From(UAV, DJI_CONVERTED(obstacle_sensor_4sector), kTelemetry, CONVERTED(obstacle_sensor_4sector)));
RULE(ObstacleSensor1Sector,
     From(UAV, DJI_CONVERTED(obstacle_sensor_1sector), kTelemetry, CONVERTED(obstacle_sensor_1sector)));
RULE(ObstacleSensorInfrared,
     From(UAV, DJI_CONVERTED(obstacle_sensor_infrared), kTelemetry, CONVERTED(obstacle_sensor_infrared)));

// The two enumerations have different types, and these select the overload of ValueOf: a
// translation for the DJI mode, a plain cast for the legacy one.
RULE(CameraMode, From(CAMERA, DJI_CONVERTED(camera_mode), kCamera, CONVERTED(mode)));
RULE(CameraIsShootingPhoto, From(CAMERA, DJI_FIELD(is_shooting_photo), kCamera, FIELD(is_shooting_photo)));
RULE(CameraIsRecordingVideo, From(CAMERA, DJI_FIELD(is_recording_video), kCamera, FIELD(is_recording_video)));
RULE(CameraCurrentVideoRecordingSec,
     From(CAMERA, DJI_FIELD(current_video_recording_sec), kCamera, FIELD(current_video_recording_sec)));
RULE(CameraRemainingVideoCaptureSec,
     From(CAMERA, DJI_FIELD(remaining_video_capture_sec), kCamera, FIELD(remaining_video_capture_sec)));
RULE(CameraStorageTotalMb, From(CAMERA, DJI_FIELD(storage_total_mb), kCamera, FIELD(storage_total_mb)));
RULE(CameraStorageFreeMb, From(CAMERA, DJI_FIELD(storage_free_mb), kCamera, FIELD(storage_free_mb)));

RULE(GimbalAttitude, From(GIMBAL, kOrientation, kGimbal, LegacyGimbal));
RULE(RcLocation, From(REMOTE_CONTROLLER, kLocation, kController, kLegacyLocation));
RULE(RCBatteryLevel, From(REMOTE_CONTROLLER, FIELD(battery_level), kControllerOfVehicle, FIELD(battery_level)));

// The converter of one row of the table.
template <class Record>
class RuleConverter final : public Converter {
 public:
  const std::type_info& Type() const override { return typeid(Record); }
  std::string_view RecordName() const override { return TypeName<Record>(); }
  std::unique_ptr<RecordBox> NewBox() const override { return std::make_unique<Box>(); }

  bool Convert(const DataEnvelope& envelope, Stamp& stamp) override {
    // On false the record may still be the one from an earlier envelope, so Store is meaningful
    // only after a Convert that returned true and before the next one.
    if (!rule(envelope, made)) return false;
    // Entity records keep their own id in Id; value records name the entity they belong to in
    // EntityId. The branch is chosen at compile time, since the other member need not exist.
    if constexpr (std::is_base_of_v<EntityRecord, Record>) {
      stamp = {made.Timestamp, made.Id};
    } else {
      stamp = {made.Timestamp, made.EntityId};
    }
    return true;
  }

  // The cast is unchecked: the box must come from NewBox of a converter for the same Record.
  // Assigning into it keeps its address, on which holders that hand out pointers rely.
  void Store(RecordBox& box) const override { static_cast<Box&>(box).record = made; }

 private:
  struct Box final : RecordBox {
    const void* Address() const override { return &record; }
    Record record;
  };

  // Kept for the life of the converter, because a rule's cache has to survive from one envelope to
  // the next.
  decltype(RuleOf<Record>::Make()) rule = RuleOf<Record>::Make();
  Record made;
};

template <class... Records>
Converters ConvertersOf() {
  // The fold below runs from left to right, so the converters stand in the order of the template
  // arguments.
  Converters converters;
  (converters.push_back(std::make_unique<RuleConverter<Records>>()), ...);
  return converters;
}

}  // namespace

// Apart from VehicleEntity, every record listed here is also in PerEntityValueConverters. An
// envelope offered to both registries is converted twice, each time against separate caches.
Converters NewestValueConverters() {
  return ConvertersOf<
      VehicleEntity, DroneLocation, HomeLocation, IsHomeLocationSet, RcLocation, DroneAttitude, DroneVelocity,
      AltitudeAgl, AltitudeWgs84, IsArmed, IsFlying, IsGoingHome, ObservedAltitude, VehicleBatteryLevel,
      RemainingFlightTimeSeconds, BatteryNeededToGoHomePercentage, BatteryNeededToLandFromCurrentHeightPercentage,
      MaxRadiusAircraftCanFlyAndGoHomeMeters, RCBatteryLevel, SatelliteCount, IsRtkBeingUsed, IsRtkMaintainingAccuracy,
      RtkLatitudeStd, RtkLongitudeStd, RtkAltitudeStd, ObstacleSensor4Sector, ObstacleSensor1Sector,
      ObstacleSensorInfrared, CameraIsRecordingVideo, CameraIsShootingPhoto, CameraMode, CameraCurrentVideoRecordingSec,
      CameraRemainingVideoCaptureSec, CameraStorageTotalMb, CameraStorageFreeMb, GimbalAttitude>();
}

Converters EntityConverters() { return ConvertersOf<Vehicle2Entity, SensorEntity, RCEntity>(); }

// Here SensorRecognition and Vehicle2Movement take the place of VehicleEntity; they are held only
// per entity.
Converters PerEntityValueConverters() {
  return ConvertersOf<SensorRecognition, Vehicle2Movement, DroneLocation, HomeLocation, IsHomeLocationSet, AltitudeAgl,
                      AltitudeWgs84, DroneAttitude, DroneVelocity, IsArmed, IsFlying, IsGoingHome, ObservedAltitude,
                      VehicleBatteryLevel, RemainingFlightTimeSeconds, BatteryNeededToGoHomePercentage,
                      BatteryNeededToLandFromCurrentHeightPercentage, MaxRadiusAircraftCanFlyAndGoHomeMeters,
                      SatelliteCount, IsRtkBeingUsed, IsRtkMaintainingAccuracy, RtkLatitudeStd, RtkLongitudeStd,
                      RtkAltitudeStd, ObstacleSensor4Sector, ObstacleSensor1Sector, ObstacleSensorInfrared,
                      CameraIsRecordingVideo, CameraIsShootingPhoto, CameraMode, CameraCurrentVideoRecordingSec,
                      CameraRemainingVideoCaptureSec, CameraStorageTotalMb, CameraStorageFreeMb, GimbalAttitude,
                      RcLocation, RCBatteryLevel>();
}

}  // namespace Corvendale::Telemetry
