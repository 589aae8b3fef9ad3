#include "links/parrot/metadata.h"
#include "links/parrot/parrot_source.h"
#include "proto/links/vmeta.pb.h"
#include "tests/links/envelopes.h"

namespace Corvendale::Links {
namespace {

constexpr std::string_view kSdp =
    "v=0\r\na=X-com-parrot-model:Anafi\r\na=X-com-parrot-model:Other\ra=X-com-parrot-model-id:0914\n"
    "a=X-com-parrot-serial:PI04:rest";

// 60.5 N 24.25 W, 11 satellites, 1.5 m/s north and 2 m/s up, heading east, 77 % of battery.
std::string V3Record(std::string_view groundDistance = "000c8000", std::string_view latitude = "0f200000") {
  return FromHex(fmt::format("{}{}f9f000000000000b01800000fe0003002d41000000002d41", groundDistance, latitude)) +
         std::string(33, '\0') + FromHex("4d0000");
}

// A proxied source that has been told of its drone.
class ParrotLink : public testing::Test {
 protected:
  ParrotLink() { source.ExtractSessionData(kSdp); }

  // Shifts and pads the data as the proxy does.
  void Deliver(int id, const std::string& data) {
    std::string extension = "xx" + data;
    extension.resize((extension.size() + 3) / 4 * 4);
    source.HandleTelemetry(id, static_cast<int>(extension.size() / 4), extension.data());
    Dispatcher::Pump();
  }

  LogCapture log;
  SteppedClock clock;
  TelemetrySourceParrot source{true};
  Envelopes envelopes{source};
};

TEST(ParrotSession, ReadsBothFormsOfTheAttributes) {
  const std::string_view inOneLine =
      "s=a=X-com-parrot-model:Anafi;x;a=X-com-parrot-model-id:0914;a=X-com-parrot-serial:PI04";
  for (const std::string_view sdp : {kSdp, inOneLine}) {
    const auto vehicle = ParseParrotSession(sdp, false);
    ASSERT_TRUE(vehicle);
    EXPECT_THAT((std::array{vehicle->name, vehicle->model, vehicle->serialCode}), ElementsAre("Anafi", "0914", "PI04"));
    EXPECT_EQ(vehicle->id, Md5Tool::UuidFrom("ParrotId.Drone0914"));
  }
  EXPECT_FALSE(ParseParrotSession("a=X-com-parrot-model:Anafi\na=X-com-parrot-serial:1", false));
}

TEST_F(ParrotLink, DecodesVersion3Records) {
  Deliver(0x1003, V3Record("000c8000", "16800000"));
  Deliver(0x5033, V3Record());
  source.UpdateRemoteControlLocation(Location(61, 25));
  Deliver(0x1003, V3Record("00038000"));

  const auto atThePole = envelopes.TelemetryAt(0);
  EXPECT_FALSE(atThePole.has_latitude());
  EXPECT_FLOAT_EQ(atThePole.battery_level(), 0.77F);
  EXPECT_EQ(atThePole.satellite_count(), 11);
  EXPECT_NEAR(atThePole.heading_deg(), 90, 0.01);
  const auto first = envelopes.TelemetryAt(1);
  EXPECT_EQ(VehicleIdOf(first), Md5Tool::UuidFrom("ParrotId.DroneParrot Drone"));
  EXPECT_THAT((std::array{first.latitude(), first.home_longitude(), first.altitude_agl(), first.velocity_x(),
                          first.velocity_z(), first.speed()}),
              ElementsAre(60.5, -24.25, 12.5, 1.5, -2, 3));
  EXPECT_FALSE(envelopes.TelemetryAt(2).has_altitude_agl());
  EXPECT_FALSE(envelopes.TelemetryAt(2).has_home_latitude());
  EXPECT_EQ(envelopes.all.back().remote_controller().latitude(), 61);
}

TEST_F(ParrotLink, DecodesTimedMetadataEvenIfItEndsInZero) {
  vmeta::TimedMetadata metadata;
  auto& drone = *metadata.mutable_drone();
  const auto deliver = [&] { Deliver(0x1002, "head" + metadata.SerializeAsString()); };
  drone.mutable_quat()->set_z(1);
  drone.mutable_speed()->set_east(4);
  drone.mutable_location()->set_latitude(60);
  drone.set_battery_percentage(50);
  deliver();
  drone.mutable_local_position();
  deliver();
  drone.mutable_position()->set_down(-30);
  deliver();

  const auto grounded = envelopes.TelemetryAt(0);
  EXPECT_TRUE(grounded.has_is_flying() && !grounded.is_flying());
  EXPECT_NEAR(grounded.heading_deg(), 180, 0.01);
  EXPECT_EQ(grounded.velocity_y(), 4);
  EXPECT_EQ(grounded.battery_level(), 0.5F);
  EXPECT_TRUE(envelopes.TelemetryAt(1).is_flying());
  EXPECT_FALSE(envelopes.TelemetryAt(2).has_is_flying());
  EXPECT_EQ(envelopes.TelemetryAt(2).altitude_agl(), 30);
}

TEST_F(ParrotLink, DropsWhatItCannotDecode) {
  Deliver(0x5031, V3Record());
  EXPECT_FALSE(log.Contains("[E]"));
  Deliver(0x1003, V3Record().substr(0, 62));
  Deliver(0x1003, std::string(1026, 'x'));
  Deliver(0x1002, "");
  Deliver(0x1002, "head\xff\xff");
  Deliver(7, V3Record());

  EXPECT_TRUE(envelopes.Of(DataEnvelope::kVehicleTelemetry).empty());
  EXPECT_TRUE(log.Contains("Parrot buffer too large: 1028 bytes"));
  EXPECT_EQ(log.Count("Parrot protobuf parsing failed"), 2);
  EXPECT_TRUE(log.Contains("Unknown buffer id: 7"));
}

TEST(ParrotSource, DropsRecordsUntilItsDroneHasBeenDescribed) {
  LogCapture log;
  TelemetrySourceParrot source{false};
  Envelopes envelopes{source};
  std::string record = V3Record();
  source.HandleTelemetry(0x1003, static_cast<int>(record.size() / 4), record.data());
  vmeta::TimedMetadata metadata;
  metadata.mutable_drone()->mutable_quat()->set_w(1);
  metadata.mutable_drone()->mutable_speed()->set_north(1);
  std::string timed = "head" + metadata.SerializeAsString();
  timed.resize((timed.size() + 3) / 4 * 4);
  source.HandleTelemetry(0x5062, static_cast<int>(timed.size() / 4), timed.data());
  Dispatcher::Pump();

  EXPECT_TRUE(envelopes.all.empty());
  EXPECT_EQ(log.Count("[E] [TelemetrySourceParrot] Parrot telemetry consumer error: no vehicle"), 1) << log.Text();
  EXPECT_EQ(log.Count("[E] [TelemetrySourceParrot] Parrot protobuf parsing failed 1024: 104 101 97 100 "), 1);
  EXPECT_EQ(log.Count("[E]"), 2);
}

TEST_F(ParrotLink, AnnouncesTheDroneOnceEveryThreeSecondsHoweverOftenItReconnects) {
  const auto announcementsIn7s = [&] {
    envelopes.all.clear();
    PumpFor(clock, 7s);
    return envelopes.all.size();
  };
  for (int connection = 0; connection < 3; ++connection) {
    EXPECT_EQ(announcementsIn7s(), 3);
    source.ExtractSessionData(kSdp);
    source.VehicleDisconnected();
    EXPECT_EQ(announcementsIn7s(), 0);
    source.ExtractSessionData(kSdp);
  }
  source.CleanUp();
  EXPECT_EQ(announcementsIn7s(), 0);
}

}  // namespace
}  // namespace Corvendale::Links
