/*
 * Fixes the wire format of the message types by comparing them with bytes written out in hex.
 * ExpectEncoding takes a message as text, checks what it serialises to, then reads the same bytes
 * back through ParseMessage and compares with MessagesEqual. The later tests go past well-formed
 * data: missing fields, undeclared enumeration numbers, invalid UTF-8 and malformed bytes, for
 * which DescribeMalformed must name the place and the fault. A changed field number, type or
 * presence shows up here as different bytes.
 */
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "core/records/record.h"
#include "core/wire/messages.h"
#include "proto/cmd_result.pb.h"
#include "proto/data_peer.pb.h"
#include "proto/data_video.pb.h"
#include "proto/entity.pb.h"
#include "proto/envelope.pb.h"
#include "proto/log.pb.h"
#include "proto/misb.pb.h"
#include "proto/webrtc.pb.h"

namespace Corvendale {
namespace {

namespace Cmd = corvendale::proto::cmd;

// Reads words parted by spaces, so "E8 07" gives two bytes and "" gives none. The variable is an
// unsigned number because reading into a char would take one character, not a hex word. The loop
// ends at the end of the text or at the first word that is not hex.
std::string FromHex(const std::string& hex) {
  std::istringstream words(hex);
  std::string bytes;
  for (unsigned byte = 0; words >> std::hex >> byte;) bytes += static_cast<char>(byte);
  return bytes;
}

// The message written as `text` is exactly these bytes, and the bytes read back as that message.
template <class Message>
void ExpectEncoding(const std::string& text, const std::string& hex) {
  // Adds the type and the text to a failure, which would otherwise point at the same lines below
  // for every call.
  SCOPED_TRACE(Message::descriptor()->name() + " " + text);
  Message written;
  // Returns from this helper alone on failure; the test that called it goes on with its next
  // message.
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &written));
  EXPECT_EQ(written.SerializeAsString(), FromHex(hex));
  Message read;
  ASSERT_TRUE(ParseMessage(FromHex(hex), read));
  EXPECT_TRUE(MessagesEqual(read, written)) << read.ShortDebugString();
}

// A key is the field number times 8 plus the wire type, as a varint. In the first case 08 is field
// 1 as a varint, and E8 07 is 0x68 + 7 * 128 = 1000. 59 is field 11 with eight fixed bytes, here
// the double -90. gimbal_id is 0 and still written, as 18 00, so a set zero differs from a missing
// one.
TEST(Schemas, TelemetryAndCameraBytes) {
  ExpectEncoding<Wire::Gimbal>(
      "timestamp: 1000 vehicle_id_hi: 1 gimbal_id: 0 vehicle_id_lo: 2 pitch_deg: -90",
      "08 E8 07 11 01 00 00 00 00 00 00 00 18 00 21 02 00 00 00 00 00 00 00 59 00 00 00 00 00 80 56 C0");
  // Fields come out by number, not in the order of the text: model is field 5 (2A) and precedes
  // id_lo, field 6 (31).
  ExpectEncoding<Wire::Vehicle>("id_lo: 1 model: 'm'", "2A 01 6D 31 01 00 00 00 00 00 00 00");
  ExpectEncoding<Wire::RemoteController>("battery_level: 0.5", "A5 01 00 00 00 3F");
  ExpectEncoding<Wire::Camera>(
      "timestamp: 1 vehicle_id_hi: 2 camera_id: 3 vehicle_id_lo: 4 mode: VIDEO is_shooting_photo: true "
      "shutter_speed_denominator: 250",
      "08 01 11 02 00 00 00 00 00 00 00 18 03 21 04 00 00 00 00 00 00 00 50 02 A0 01 01 FD 01 00 00 7A 43");
  ExpectEncoding<Wire::Camera>("mode: 5", "50 05");
  // An empty sub-message still takes its key and a zero length. 92 03 is 0x12 + 3 * 128 = 402,
  // which is field 50 with wire type 2; 9A 03 is field 51.
  ExpectEncoding<DataEnvelope>("entity_meta {}", "92 03 00");
  ExpectEncoding<DataEnvelope>("entity_values {}", "9A 03 00");
}

TEST(Schemas, MissionAndSensorBytes) {
  // The two halves of both ids are interleaved: id_hi, vehicle_id_hi, id_lo, vehicle_id_lo in
  // fields 2 to 5. Their values all differ, so exchanging any two would change the bytes.
  ExpectEncoding<Wire::Mission>(
      "timestamp: 1 id_hi: 2 vehicle_id_hi: 4 id_lo: 3 vehicle_id_lo: 5 state: READY_TO_RUN",
      "08 01 11 02 00 00 00 00 00 00 00 19 04 00 00 00 00 00 00 00 21 03 00 00 00 00 00 00 00 "
      "29 05 00 00 00 00 00 00 00 50 03");
  ExpectEncoding<Wire::Points::Point::Action>("take_photo {}", "12 00");
  // 0A 03 opens field 1 with three bytes, and 08 E8 07 inside is the 1000 milliseconds.
  ExpectEncoding<Wire::Points::Point::Action>("stay { milliseconds: 1000 }", "0A 03 08 E8 07");
  ExpectEncoding<Wire::Sensor>("timestamp: 1 id_hi: 2 id_lo: 3",
                               "08 01 11 02 00 00 00 00 00 00 00 19 03 00 00 00 00 00 00 00");
  ExpectEncoding<Wire::SensorMeasurement>("recognition { probability: 0.5 }", "52 05 1D 00 00 00 3F");
  ExpectEncoding<Wire::SensorMeasurement::Seismic>("peaks: 1", "21 00 00 00 00 00 00 F0 3F");
}

TEST(Schemas, SignallingPeerLogAndCommandBytes) {
  ExpectEncoding<Wire::Signal>("start { preferred_codec: H264 }", "22 02 08 01");
  // UNKNOWN has the number 0 and is written all the same, because this field records that it was
  // set.
  ExpectEncoding<Wire::Signal>("start { preferred_codec: UNKNOWN }", "22 02 08 00");
  ExpectEncoding<Wire::Signal>("stop {}", "2A 00");
  // A negative number is widened to 64 bits before it becomes a varint, hence ten bytes for -1.
  ExpectEncoding<Wire::IceCandidate>("sdpMLineIndex: -1", "10 FF FF FF FF FF FF FF FF FF 01");
  // Three fields are given and one is written. The others do not record presence, so their default
  // values, CONNECT among them, vanish from the bytes.
  ExpectEncoding<Wire::PeerInfo>("state: CONNECT multiaddr: '' ip4_addr: ''", "22 00");
  // codec and width vanish as defaults, so H264 is number 0 here, while it is 1 in the Signal
  // above.
  ExpectEncoding<Wire::VideoMeta>("codec: H264 width: 0 codec_data: 'a'", "22 01 61");
  ExpectEncoding<Wire::Misb0601Value>("sensor_latitude: 1.5 altitude_agl: 0 number_of_navsats_in_view: 12",
                                      "69 00 00 00 00 00 00 F8 3F 89 07 00 00 00 00 00 00 00 00 D8 07 0C");
  // Each element of the list repeats the key AA 06, field 101.
  ExpectEncoding<Wire::Misb0903Value>("vtarget_series: ['a', 'b']", "AA 06 01 61 AA 06 01 62");
  ExpectEncoding<com::corvendale::messages::log::Log>(
      "timestamp: 1 source_id_hi: 2 source_id_lo: 3 level: ERROR message: 'abc'",
      "08 01 11 02 00 00 00 00 00 00 00 19 03 00 00 00 00 00 00 00 50 04 5A 03 61 62 63");
  ExpectEncoding<Cmd::CmdMessage>("dji_simulator_state_cmd {}", "C2 0C 00");
  // satellite_count leaves no bytes when it is 0, unlike the scalars of EntityValues and ValuesDji
  // below.
  ExpectEncoding<Cmd::dji::DjiSimulatorState>("state: 5 satellite_count: 0", "50 05");
}

TEST(Schemas, EntityBytes) {
  ExpectEncoding<Wire::Id>("hi: 1 lo: 2", "09 01 00 00 00 00 00 00 00 11 02 00 00 00 00 00 00 00");
  ExpectEncoding<Wire::Location>("latitude: 59.5 longitude: 10.25",
                                 "11 00 00 00 00 00 C0 4D 40 19 00 00 00 00 00 80 24 40");
  // Zero coordinates leave nothing, so a reader cannot tell this location from an empty one. The
  // altitude in the next case does keep its zero.
  ExpectEncoding<Wire::Location>("latitude: 0 longitude: 0", "");
  ExpectEncoding<Wire::Altitude>("aboveGroundLevel: 0", "11 00 00 00 00 00 00 00 00");
  // The text is not in field order, while the bytes are: fields 3, 20, 102, 300 and 700. is_armed
  // keeps its false as B0 06 00.
  ExpectEncoding<Wire::EntityValues>(
      "entity_type: UAV battery_level: 0.5 values_dji {} home_location {} is_armed: false",
      "18 01 A2 01 00 B0 06 00 E5 12 00 00 00 3F E2 2B 00");
  ExpectEncoding<Wire::ValuesDji>(
      "is_home_location_set: false remaining_flight_time_sec: 600 system_status_message: '' obstacle_sensor_4sector {}",
      "A8 06 00 C0 0C D8 04 A2 1F 00 F2 26 00");
  ExpectEncoding<Wire::DjiObstacleSensor4Sector>("position: NOSE sector1_distance_meters: 1.5", "08 01 15 00 00 C0 3F");
  // UNKNOWN is left out here, being the default of a field without presence.
  ExpectEncoding<Wire::DjiObstacleSensorInfrared>("position: UNKNOWN distance_meters: 2", "11 00 00 00 00 00 00 00 40");
  ExpectEncoding<Wire::DjiWaypoint>("latitude: 0 altitudeAgl: 10", "19 00 00 00 00 00 00 24 40");
}

TEST(Schemas, EntityRecordsMarkWhatIsDeprecatedWithoutChangingABit) {
  const google::protobuf::Descriptor& values = *Wire::EntityValues::descriptor();
  std::vector<std::string> deprecated;
  for (int index = 0; index < values.field_count(); ++index) {
    if (values.field(index)->options().deprecated()) deprecated.push_back(values.field(index)->name());
  }
  // The fields come in the order of their declaration, so moving one in the schema can fail this
  // comparison as much as marking another.
  EXPECT_EQ(deprecated,
            (std::vector<std::string>{"home_location", "is_armed", "is_flying", "is_landing", "is_going_home",
                                      "satellite_count", "measured_distance_down", "air_speed"}));
  EXPECT_FALSE(values.options().deprecated());
  EXPECT_TRUE(Wire::EntityMeta::descriptor()->options().deprecated());
  std::vector<std::string> imports;
  for (int index = 0; index < values.file()->dependency_count(); ++index) {
    imports.push_back(values.file()->dependency(index)->name());
  }
  EXPECT_EQ(imports, (std::vector<std::string>{"id.proto", "motion.proto", "enums.proto", "values_dji.proto",
                                               "google/protobuf/timestamp.proto"}));

  // The flags alternate: fields 100 and 102 (is_landing and is_armed) are 1, fields 101 and 103
  // are 0 and still written. Exchanging a true flag with a false one would therefore change the
  // bytes.
  ExpectEncoding<Wire::EntityValues>(
      "home_location { latitude: 1 } is_landing: true is_going_home: false is_armed: true is_flying: false "
      "satellite_count: 7 battery_level: 0.5 measured_distance_down: 2 air_speed: 3",
      "A2 01 09 11 00 00 00 00 00 00 F0 3F A0 06 01 A8 06 00 B0 06 01 B8 06 00 C0 0C 07 E5 12 00 00 00 3F "
      "ED 12 00 00 00 40 81 19 00 00 00 00 00 00 08 40");
  ExpectEncoding<Wire::EntityMeta>("entity_type: UAV name: 'm' is_deleted: true", "18 01 52 01 6D A0 03 01");
}

TEST(Schemas, AcceptMissingRequiredFieldsAndUndeclaredEnumerationNumbers) {
  // Within vehicle_telemetry, D2 05 01 41 is field 90 with "A", and D8 05 63 is field 91 with 99.
  // The timestamp is missing, which must not fail the parse.
  const std::string bytes = FromHex("2A 07 D2 05 01 41 D8 05 63");
  DataEnvelope envelope;
  ASSERT_TRUE(ParseMessage(bytes, envelope));
  EXPECT_FALSE(envelope.vehicle_telemetry().has_timestamp());
  EXPECT_EQ(static_cast<int>(envelope.vehicle_telemetry().adsb_warning_level()), 99);
  // The unknown number must survive a round trip, not be dropped or replaced by a default.
  EXPECT_EQ(envelope.SerializeAsString(), bytes);
  EXPECT_EQ(ToString(envelope), R"({"vehicleTelemetry":{"adsbIcaoCode":"A","adsbWarningLevel":99}})");
}

TEST(ParseMessage, KeepsTheTelemetryAroundInvalidUtf8) {
  // Status text "ä", a stray byte, "x" and half a character; then a satellite count and the undeclared field 5.
  DataEnvelope envelope;
  // Captured since protobuf may report invalid UTF-8 on stderr, and nothing may appear there. The
  // result is kept in a variable and asserted after the capture has ended, as a failing ASSERT
  // would return with stderr still captured.
  testing::internal::CaptureStderr();
  const bool parsed = ParseMessage(FromHex("2A 0F 08 07 E2 03 05 C3 A4 FF 78 C3 90 03 0C 28 01"), envelope);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(parsed);
  const Wire::VehicleTelemetry& telemetry = envelope.vehicle_telemetry();
  // The text is C3 A4 FF 78 C3. The next byte, 90, is the key of the satellite count and could
  // also complete a character after C3, so the repair must stop at the length of the field.
  EXPECT_EQ(telemetry.system_status_message(), "ä\uFFFDx\uFFFD");
  EXPECT_EQ(telemetry.timestamp(), 7U);
  EXPECT_EQ(telemetry.satellite_count(), 12);
  EXPECT_TRUE(envelope.SerializeAsString().ends_with(FromHex("28 01")));
  // A stray byte, then the first two bytes of a three-byte character: two ill-formed parts.
  ASSERT_TRUE(ParseMessage(FromHex("2A 06 E2 03 03 FF E2 82"), envelope));
  // Three bytes give two marks: one for FF, and one for E2 82 together.
  EXPECT_EQ(envelope.vehicle_telemetry().system_status_message(), "\uFFFD\uFFFD");
}

TEST(ParseMessage, RefusesMalformedBytesAndSaysWhatIsWrongWithThem) {
  // Positions count from the start of the whole message, also for a fault inside a sub-message.
  // Declared fields appear by name, others by number. In the sixth case the text FF is invalid
  // UTF-8, yet the fault named is the timestamp key at byte 6, which has no value after it. In the
  // last one the undeclared group closes properly with 0C, so the fault is what follows it at byte
  // 4.
  const std::pair<const char*, const char*> cases[] = {
      {"0A", "1 bytes: field 1 at byte 0 is longer than the rest of the data"},
      {"2A 05 08", "3 bytes: vehicle_telemetry at byte 0 is longer than the rest of the data"},
      {"00 00", "2 bytes: field 0 at byte 0 is out of range"},
      {"0F", "1 bytes: field 1 at byte 0 has the wire type 7, which does not exist"},
      {"0C", "1 bytes: field 1 at byte 0 ends a group that has not begun"},
      {"2A 05 E2 03 01 FF 08", "7 bytes: vehicle_telemetry.timestamp at byte 6 runs past the end"},
      {"2A 01 9A", "3 bytes: in vehicle_telemetry, the key at byte 2 runs past the end"},
      {"0B 10 01", "3 bytes: field 1 has no end"},
      {"0B 10 01 0C 2A 01", "6 bytes: vehicle_telemetry at byte 4 is longer than the rest of the data"},
  };
  for (const auto& [hex, fault] : cases) {
    DataEnvelope envelope;
    EXPECT_FALSE(ParseMessage(FromHex(hex), envelope)) << hex;
    EXPECT_EQ(DescribeMalformed(FromHex(hex), *DataEnvelope::descriptor()),
              std::string("Malformed DataEnvelope of ") + fault);
  }
}

}  // namespace
}  // namespace Corvendale
