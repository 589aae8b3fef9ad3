/*
 * Checks the concrete telemetry records: ids, values tied to an entity, entities, and traffic
 * events that are recorded as JSON lines. The expected texts fix labels and field order, so
 * renaming or moving a field shows up here. A second theme is the difference between a record that
 * was never filled and one filled with zeros, which HasValue and comparison must keep apart.
 */
#include <gtest/gtest.h>

#include "core/records/contracts.h"
#include "core/records/entities.h"
#include "core/records/status.h"
#include "core/records/telemetry_values.h"

namespace Corvendale {
namespace {

// A SensorRecognition refers to an entity without being one, which the second assertion pins down.
static_assert(ReferencesEntity<DroneLocation> && ReferencesEntity<SensorRecognition>);
static_assert(TelemetryEntity<Vehicle2Entity> && !TelemetryEntity<SensorRecognition>);

TEST(Uuid, ConvertsToAndFromAGuid) {
  const Uuid id{0x0123456789ABCDEF, 0xFEDCBA9876543210};
  // The first three groups are stored with their lowest byte first and the last eight bytes in
  // reading order. So 01234567 becomes 67 45 23 01, while FEDC stays FE DC.
  const Guid guid{{0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
  EXPECT_EQ(id.ToGuid(), guid);
  EXPECT_EQ(Uuid::FromGuid(guid), id);
  EXPECT_EQ(ToString(guid), "01234567-89ab-cdef-fedc-ba9876543210");
  EXPECT_EQ(Guid::Parse("01234567-89AB-cdef-fedc-ba9876543210"), guid);
  EXPECT_EQ(Guid::Parse("0123456789abcdeffedcba9876543210"), guid);
  // Among them one digit too few, one too many, and a "g" that is no hexadecimal digit.
  for (const char* bad : {"", "01234567-89ab-cdef-fedc-ba987654321", "01234567-89ab-cdef-fedc-ba98765432100",
                          "0g234567-89ab-cdef-fedc-ba9876543210"}) {
    EXPECT_EQ(Guid::Parse(bad), std::nullopt) << bad;
  }
  EXPECT_NE(Uuid::Random(), Uuid::Random());
}

TEST(TelemetryRecords, PrintUnderTheirLabels) {
  // InstantText leaves out the entity's id, and with timestamp 0 it writes "No value" even though
  // the value is 2.5.
  const std::pair<std::string, std::string> cases[] = {
      {ToString(DroneLocation{25, {47.5, 8.25}, {1, 2}}),
       "DroneLocation(Timestamp = 25, Location = Location(Latitude = 47.5, Longitude = 8.25), "
       "EntityId = Uuid(Hi = 1, Lo = 2))"},
      {ToString(CameraMode{5, CameraModeKind::Photo, {}}),
       "CameraMode(Timestamp = 5, CameraMode = Photo, EntityId = Uuid(Hi = 0, Lo = 0))"},
      {ToString(ObstacleSensor1Sector{}),
       "ObstacleSensor1Sector(Timestamp = 0, ObstacleSensor1Sector = Corvendale.Std.Types.ObstacleSensor1Sector+Data, "
       "EntityId = Uuid(Hi = 0, Lo = 0))"},
      {ToString(Vehicle2Entity({1, 2}, 3, "Ada", "", true, VehicleType::DjiDrone)),
       "Vehicle2Entity(Id = Uuid(Hi = 1, Lo = 2), Timestamp = 3, Name = Ada, Model = , IsEmulator = True, "
       "VehicleType = DjiDrone)"},
      {InstantText(AltitudeAgl{5, 2.5, {}}), "AltitudeAgl(Timestamp = 5, Value = 2.5)"},
      {InstantText(AltitudeAgl{0, 2.5, {}}), "AltitudeAgl(No value)"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(TelemetryRecords, TellAnEmptyRecordFromZeros) {
  EXPECT_TRUE((IsFlying{1, false, {}}.HasValue()));
  // Built from arguments, a record has a value even if they are all zero; only the default
  // constructor leaves it without one.
  EXPECT_TRUE(RCEntity({}, 0).HasValue());
  EXPECT_FALSE(Vehicle2Entity().HasValue());
  EXPECT_NE(Attitude(), Attitude(0, 0, 0));
}

TEST(SafeSkyTrafficEvent, SurvivesARecording) {
  // The quote in the id must be escaped, and 90.1F must be written as 90.1 rather than with the
  // digits of its double, 90.09999847. Enumerations are written as numbers: Level2 as 3, SouthWest
  // as 6.
  const SafeSkyTrafficEvent event(1700000000000, "A\"1", 90.1F, -12, 60.25, 24.5, "AIRBORNE", 41,
                                  AdsbWarningLevel::Level2, AdsbRelativeDirection::SouthWest);
  EXPECT_EQ(
      event.ToJson(),
      R"({"Instant":1700000000000,"Id":"A\"1","HeadingDeg":90.1,"Altitude":-12,"Latitude":60.25,"Longitude":24.5,)"
      R"("Status":"AIRBORNE","GroundSpeed":41,"WarningLevel":3,"RelativeDirection":6,"HasValue":true,"Key":0})");
  EXPECT_EQ(SafeSkyTrafficEvent::FromJson(event.ToJson()), event);
}

TEST(SafeSkyTrafficEvent, ReadsLooseLinesAndRefusesBrokenOnes) {
  // Property names match in any case, unknown ones are skipped, and a null leaves the field at its
  // default. The false HasValue is not taken over, since an event that was read has a value.
  const auto event = SafeSkyTrafficEvent::FromJson(R"({"latitude":60,"ID":"B","Status":null,"HasValue":false,"x":[]})");
  EXPECT_EQ(ToString(event), "SafeSkyTrafficEvent(Instant = 0, Id = B, Latitude = 60, Longitude = 0, Altitude = 0)");
  EXPECT_TRUE(event.HasValue);
  // Includes a negative time, numbers too large for their field, and a text where another type is
  // due. 4294967296 is 2^32, which would turn into a valid 0 if it were cut to 32 bits.
  for (const char* bad : {"", "[]", "{", R"({"Instant":-1})", R"({"Altitude":1e30})", R"({"HeadingDeg":1e300})",
                          R"({"Id":5})", R"({"WarningLevel":4294967296})"}) {
    EXPECT_THROW(SafeSkyTrafficEvent::FromJson(bad), std::exception) << bad;
  }
}

}  // namespace
}  // namespace Corvendale
