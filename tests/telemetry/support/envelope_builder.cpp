/*
 * Builds protobuf envelopes by formatting text and parsing it, so that tests can name just the
 * fields they care about. The public builders choose a payload name and the way that payload
 * spells its id, then all end in `Build`, directly or through `Legacy` or `Entity`. `Build` parses
 * the identity, stamps the time and merges the caller's fields on top. The id and the last
 * timestamp are shared by all payloads of one builder, so its envelopes form a single rising
 * timeline.
 */
#include "tests/telemetry/support/envelope_builder.h"

#include <stdexcept>

#include <google/protobuf/text_format.h>

#include "core/async/clock.h"
#include "core/records/wire_conversions.h"
#include "telemetry/sources/recording.h"

namespace Corvendale::Testing {
namespace {

// The values hang together, for example `speed: 5.1` with the velocities 1 and -5, as the root of
// 26 is about 5.1. The alarm test in providers_test.cpp expects the system status, ADS-B and
// diagnostic values literally, so change them in both places.
constexpr std::string_view kEveryTelemetryField = R"(
    vehicle_type: GENERIC_INTEGRATION heading_deg: -90 pitch_deg: 2 roll_deg: 3 altitude_agl: 42 altitude_wgs84: 67
    latitude: 60.17 longitude: 24.94 ultrasonic_height: 4.5 takeoff_altitude_amsl: 7
    home_latitude: 60.169 home_longitude: 24.941 velocity_x: 1 velocity_y: -5 velocity_z: 0.5 speed: 5.1
    battery_level: 0.75 uplink_signal_quality: 0.9 downlink_signal_quality: 0.8 gnss_signal_quality: 1
    satellite_count: 14 is_armed: true is_flying: true is_landing: false is_going_home: false is_home_location_set: true
    system_status_message: 'Strong wind' system_status_is_urgent: true system_status_warning_level: WARNING
    compass_sensor_state: NORMAL_MODULUS flight_mode: GPS_ATTI imu_index: 0 imu_calibration_state: NONE
    imu_gyroscope_state: NORMAL_BIAS imu_accelerometer_state: NORMAL_BIAS
    adsb_icao_code: '461F32' adsb_warning_level: LEVEL_2 adsb_relative_direction: NORTH_EAST adsb_heading_deg: 225
    adsb_distance: 1800 adsb_latitude: 60.18 adsb_longitude: 24.96
    diagnostic_type: GIMBAL diagnostic_component_index: 1 diagnostic_code: 4003 diagnostic_reason: 'Gimbal stuck'
    diagnostic_solution: 'Land and check'
    is_rtk_being_used: true is_rtk_maintaining_accuracy: false
    rtk_latitude_std: 0.125 rtk_longitude_std: 0.25 rtk_altitude_std: 0.5
    remaining_flight_time_seconds: 900 battery_needed_to_go_home_percentage: 20
    battery_needed_to_land_from_current_height_percentage: 8 max_radius_aircraft_can_fly_and_go_home_meters: 3000
    obstacle_sensor_4sector { position: NOSE sector1_distance_meters: 11 sector2_distance_meters: 12
                              sector3_distance_meters: 13 sector4_distance_meters: 14 }
    obstacle_sensor_1sector { position: TAIL obstacle_present: true }
    obstacle_sensor_infrared { position: LEFT distance_meters: 6 })";

// The trailing space lets two results be joined: `Halves("id", {1, 2})` gives `id_hi: 1 id_lo: 2
// `, ready for the next field.
std::string Halves(std::string_view field, const Uuid& id) {
  return fmt::format("{0}_hi: {1} {0}_lo: {2} ", field, id.MostSignificantBits, id.LeastSignificantBits);
}

}  // namespace

DataEnvelope Envelope(std::string_view text) {
  DataEnvelope envelope;
  // The parser refuses unknown field names, and throwing keeps a half-filled envelope from
  // reaching a test.
  if (!google::protobuf::TextFormat::ParseFromString(std::string(text), &envelope)) {
    throw std::invalid_argument(fmt::format("Not an envelope: {}", text));
  }
  return envelope;
}

std::string Recording(const std::vector<DataEnvelope>& envelopes) {
  std::string bytes;
  // Nothing is written before or between the records here, so an empty list gives no bytes, and a
  // test can append its own tail.
  for (const DataEnvelope& envelope : envelopes) Telemetry::AppendToRecording(bytes, envelope);
  return bytes;
}

DataEnvelope EnvelopeBuilder::Vehicle(std::string_view fields) { return Legacy("vehicle", "id", fields); }
DataEnvelope EnvelopeBuilder::Telemetry(std::string_view fields) {
  return Legacy("vehicle_telemetry", "vehicle_id", fields);
}
// Goes to the overload without format arguments, so the braces of the nested obstacle messages are
// not read as placeholders.
DataEnvelope EnvelopeBuilder::FullTelemetry() { return Telemetry(kEveryTelemetryField); }
DataEnvelope EnvelopeBuilder::Gimbal(std::string_view fields) { return Legacy("gimbal", "vehicle_id", fields); }
DataEnvelope EnvelopeBuilder::Camera(std::string_view fields) { return Legacy("camera", "vehicle_id", fields); }
DataEnvelope EnvelopeBuilder::Controller(std::string_view fields) { return Legacy("remote_controller", "id", fields); }
DataEnvelope EnvelopeBuilder::Sensor(std::string_view fields) { return Legacy("sensor", "id", fields); }
DataEnvelope EnvelopeBuilder::Values(std::string_view fields) { return Entity("entity_values", fields); }
DataEnvelope EnvelopeBuilder::Meta(std::string_view fields) { return Entity("entity_meta", fields); }

DataEnvelope EnvelopeBuilder::Recognition(std::string_view fields) {
  // The doubled braces come out as single ones. The caller's fields land inside `recognition`, one
  // level below the sensor's id and timestamp.
  return Legacy("sensor_measurement", "sensor_id", fmt::format("recognition {{ {} }}", fields));
}

DataEnvelope EnvelopeBuilder::Mission(const Uuid& missionId, std::string_view fields) {
  // Two ids are needed: the builder's own names the vehicle, while the mission's comes from the
  // caller.
  return Build("mission", Halves("vehicle_id", id) + Halves("id", missionId), fields);
}

DataEnvelope EnvelopeBuilder::Points(const Uuid& missionId, const std::vector<LocationAlt>& waypoints, int partIndex,
                                     int partCount) {
  // With the defaults, part 0 of 1, the envelope is a complete list. No `points_id` is set; a test
  // that needs one sets it on the result.
  std::string fields = fmt::format("partIndex: {} partCount: {}", partIndex, partCount);
  for (const LocationAlt& point : waypoints) {
    fields += fmt::format(" points {{ latitude: {} longitude: {} altitudeAgl: {} }}", point.Location.Latitude,
                          point.Location.Longitude, point.Altitude);
  }
  return Build("mission_points", Halves("vehicle_id", id) + Halves("mission_id", missionId), fields);
}

DataEnvelope EnvelopeBuilder::Legacy(std::string_view payload, std::string_view idField, std::string_view fields) {
  return Build(payload, Halves(idField, id), fields);
}

DataEnvelope EnvelopeBuilder::Entity(std::string_view payload, std::string_view fields) {
  // Entity payloads hold the id as a nested message, unlike the flat `_hi` and `_lo` pair of the
  // others.
  return Build(payload, fmt::format("id {{ hi: {} lo: {} }}", id.MostSignificantBits, id.LeastSignificantBits), fields);
}

DataEnvelope EnvelopeBuilder::Build(std::string_view payload, std::string_view identity, std::string_view fields) {
  DataEnvelope envelope = Envelope(fmt::format("{} {{ {} }}", payload, identity));
  // Rises even when the clock stands still or steps back: three calls at 1000 give 1000, 1001 and
  // 1002. `LastTimestamp` reports this stamp even if the caller's fields then override it.
  lastTimestamp = std::max(lastTimestamp + 1, Clock::UnixMilliseconds());
  SetTimestamp(envelope, lastTimestamp);
  // Parsed apart from the identity because the text format rejects a singular field given twice,
  // whereas a merge lets the later value win. Repeated fields would be appended instead.
  envelope.MergeFrom(Envelope(fmt::format("{} {{ {} }}", payload, fields)));
  return envelope;
}

}  // namespace Corvendale::Testing
