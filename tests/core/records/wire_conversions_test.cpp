/*
 * Checks the step from protobuf messages to the program's own records and back. Enumerations are
 * converted by number, so the first test compares each twin with its original on the wire. The
 * others cover timestamps, which become milliseconds with 0 for no value, the stamping of whatever
 * payload an envelope carries, and the reading of single messages. Payloads and enumeration
 * members are taken from protobuf's descriptors, so additions there are covered without a change
 * here.
 */
#include "core/records/wire_conversions.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/records/status.h"
#include "proto/envelope.pb.h"
#include "proto/id.pb.h"

namespace Corvendale {
namespace {

// Equal counts catch a member that only one side has. Casting each twin's number to the original
// and comparing the printed names catches a member that was renumbered or renamed.
template <NamedEnum Twin, WireEnum Original>
void ExpectSameMembers() {
  const auto& original = *google::protobuf::GetEnumDescriptor<Original>();
  EXPECT_EQ(std::ssize(EnumValues<Twin>()), original.value_count()) << original.full_name();
  for (const Twin member : EnumValues<Twin>()) EXPECT_EQ(ToString(member), ToString(static_cast<Original>(member)));
}

TEST(WireConversions, EnumerationsAreNumberedAsOnTheWire) {
  // The decltype takes the enumeration from the getter's return type; the message in it is never
  // created.
  ExpectSameMembers<VehicleType, decltype(Wire::Vehicle().vehicle_type())>();
  ExpectSameMembers<CameraModeKind, Wire::CameraMode::Enum>();
  ExpectSameMembers<CameraModeKind, Wire::DjiCameraMode::Enum>();
  ExpectSameMembers<ObstacleSensorPosition, Wire::ObstacleSensorPosition::Enum>();
  ExpectSameMembers<ObstacleSensorPosition, Wire::DjiObstacleSensorPosition::Enum>();
  ExpectSameMembers<SystemStatusWarningLevel, Wire::SystemStatusWarningLevel::Enum>();
  ExpectSameMembers<AdsbWarningLevel, Wire::AdsbWarningLevel::Enum>();
  ExpectSameMembers<AdsbRelativeDirection, Wire::AdsbRelativeDirection::Enum>();
  EXPECT_EQ(ToLegacyEnum(Wire::DjiCameraMode::VIDEO), CameraModeKind::Video);
  // A newer sender may use a number that this side does not know; it becomes Unknown instead of an
  // unnamed value.
  EXPECT_EQ(ToLegacyEnum(static_cast<Wire::DjiObstacleSensorPosition::Enum>(7)), ObstacleSensorPosition::Unknown);
}

TEST(WireConversions, TimesOutOfRangeHaveNoValue) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // The first case drops the part below a millisecond rather than rounding: 1 s and 999,999,999 ns
  // give 1999. Times before 1970 give 0, and so does overflow. In the last case the seconds alone
  // still fit, as 9223372036854775000 ms, but adding 999 passes the maximum, which ends in 775807.
  const std::tuple<std::int64_t, int, std::uint64_t> cases[] = {
      {1, 999'999'999, 1999}, {-1, 0, 0}, {0, -1'000'000, 0}, {kMax, 0, 0}, {kMax / 1000, 999'000'000, 0}};
  for (const auto& [seconds, nanos, millis] : cases) {
    google::protobuf::Timestamp timestamp;
    timestamp.set_seconds(seconds);
    timestamp.set_nanos(nanos);
    EXPECT_EQ(ToTimestampMillis(timestamp), millis) << seconds << " s " << nanos << " ns";
  }
}

TEST(WireConversions, StampsEveryKindOfPayload) {
  // The 999 at the end would get lost in a payload that was stamped in whole seconds.
  constexpr std::uint64_t kMillis = 1'700'000'000'999;
  for (int i = 0; i < DataEnvelope::descriptor()->field_count(); ++i) {
    const auto* payload = DataEnvelope::descriptor()->field(i);
    DataEnvelope envelope;
    // Called for its effect: it creates the empty payload and makes it the one the envelope
    // carries.
    envelope.GetReflection()->MutableMessage(&envelope, payload);
    EXPECT_EQ(GetTimestamp(envelope), 0U) << payload->name();
    SetTimestamp(envelope, kMillis);
    EXPECT_EQ(GetTimestamp(envelope), kMillis) << payload->name();
    // Stamping must not switch the envelope to another payload.
    EXPECT_EQ(envelope.data_case(), payload->number());
  }
  DataEnvelope empty;
  // Without a payload there is nowhere to read or write a time, which is an error and not a 0.
  EXPECT_THROW(GetTimestamp(empty), std::invalid_argument);
  EXPECT_THROW(SetTimestamp(empty, kMillis), std::invalid_argument);
}

TEST(WireConversions, ReadsMessagesIntoRecords) {
  EXPECT_EQ(ToId(Uuid{1, 2}).hi(), 1U);
  EXPECT_EQ(ToUuid(ToId(Uuid{1, 2})), (Uuid{1, 2}));
  // Even a message with nothing set gives a location that has a value.
  EXPECT_TRUE(ToLocation(Wire::Location()).HasValue());

  Wire::Orientation orientation;
  orientation.set_heading_deg(-90);
  orientation.set_pitch_deg(-5);
  orientation.set_roll_deg(2);
  // The heading is brought into the range from 0 to 360, so -90 becomes 270, while pitch and roll
  // keep their signs.
  EXPECT_EQ(ToAttitude(orientation), Attitude(270, -5, 2));

  Wire::VehicleTelemetry telemetry;
  telemetry.set_timestamp(7);
  telemetry.set_vehicle_id_hi(1);
  telemetry.set_vehicle_id_lo(2);
  telemetry.set_system_status_message("Strong wind");
  telemetry.set_system_status_is_urgent(true);
  telemetry.set_system_status_warning_level(Wire::SystemStatusWarningLevel::WARNING);
  EXPECT_EQ(SystemStatusEvent::FromTelemetry(telemetry),
            SystemStatusEvent(7, {1, 2}, "Strong wind", true, SystemStatusWarningLevel::Warning));
}

}  // namespace
}  // namespace Corvendale
