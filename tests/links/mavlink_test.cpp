#include <algorithm>
#include <cmath>

#include "links/mavlink/mavlink_source.h"
#include "tests/links/envelopes.h"
#include "tests/links/support/mavlink_drone.h"
#include "tests/support/child_process.h"

namespace Corvendale::Links {
namespace {

using namespace Mavlink;
using Testing::MavlinkDrone;
using Testing::MissionItem;

// GLOBAL_POSITION_INT in version 2, its trailing zeros left off.
const std::string kPosition = FromHex("fd180000000101210000e8030000a036dd23407522f1641301004ac40000960006ff5360");

TEST(MavlinkFrame, ReadsShortLongAndSignedFramesAndOnlyTheFirst) {
  const std::string longer =
      FromHex("fd1e0000000101210000e8030000a036dd23407522f1641301004ac40000960006ff000000000707199d");
  const std::string signedFrame =
      FromHex("fd180100000101210000e8030000a036dd23407522f1641301004ac40000960006ff3020") + std::string(13, 's');
  for (const std::string& frame : {kPosition, longer, signedFrame, kPosition + longer}) {
    const auto message = DecodeFrame(AsBytes(frame));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->id, MessageId::GlobalPositionInt);
    EXPECT_EQ((*message)[GlobalPositionInt::kLon], -249400000);
    EXPECT_EQ((*message)[GlobalPositionInt::kRelativeAlt], 50250);
    EXPECT_EQ((*message)[GlobalPositionInt::kVy], -250);
    EXPECT_EQ((*message)[GlobalPositionInt::kVz], 0);
  }
  EXPECT_FALSE(DecodeFrame(AsBytes(signedFrame).first(signedFrame.size() - 1)));
  EXPECT_EQ(EncodeFrame(*DecodeFrame(AsBytes(kPosition)), Version::Two, 0), kPosition);
}

TEST(MavlinkFrame, RefusesEveryCutEveryDamagedByteAndUnknownFlags) {
  for (std::size_t i = 0; i < kPosition.size(); ++i) {
    std::string damaged = kPosition;
    damaged[i] ^= 0x10;
    EXPECT_FALSE(DecodeFrame(AsBytes(damaged))) << i;
    EXPECT_FALSE(DecodeFrame(AsBytes(kPosition.substr(0, i)))) << i;
  }
  EXPECT_FALSE(
      DecodeFrame(AsBytes(FromHex("fd180200000101210000e8030000a036dd23407522f1641301004ac40000960006ff95e0"))));
}

Message FromDrone(MessageId id) { return {id, kMavlinkDrone}; }

std::optional<DataEnvelope> Convert(MavlinkConverter& converter, const Message& message) {
  DataEnvelope envelope;
  return converter.TryConvertMavlinkToProtobuf(message, 1234, envelope) ? std::optional(envelope) : std::nullopt;
}

TEST(MavlinkConverter, DropsOrLeavesEmptyWhatSaysNothingOfTheDrone) {
  const struct {
    const MavlinkFamily& family;
    Message message;
    std::optional<DataEnvelope::DataCase> expected;
  } cases[] = {
      {kDeltaQuad, {MessageId::GlobalPositionInt, {2, 1}}, std::nullopt},
      {kDeltaQuad, {MessageId::BatteryStatus, {255, 190}}, std::nullopt},
      {kDeltaQuad, {MessageId::Attitude, {1, 154}}, DataEnvelope::kVehicleTelemetry},
      {kDeltaQuad, {MessageId::Heartbeat, {1, 154}}, DataEnvelope::DATA_NOT_SET},
      {kDeltaQuad, FromDrone(MessageId::BatteryStatus).Set(BatteryStatus::kRemaining, -1), DataEnvelope::DATA_NOT_SET},
      {kDeltaQuad, FromDrone(MessageId::GpsRawInt).Set(Gps::kRawIntSatellitesVisible, 255), DataEnvelope::DATA_NOT_SET},
      {kDeltaQuad, FromDrone(MessageId::HighresImu).Set(HighresImu::kPressureAlt, NAN), DataEnvelope::DATA_NOT_SET},
      {kDeltaQuad, FromDrone(MessageId::MissionCount), DataEnvelope::DATA_NOT_SET},
      {kDeltaQuad, FromDrone(MessageId::MissionItemInt), std::nullopt},
      {kXBlade, FromDrone(MessageId::CameraImageCaptured), std::nullopt},
      {kXBlade, FromDrone(MessageId::AutopilotVersion), std::nullopt},
  };
  for (const auto& one : cases) {
    MavlinkConverter converter(one.family);
    const auto envelope = Convert(converter, one.message);
    EXPECT_EQ(envelope ? std::optional(envelope->data_case()) : std::nullopt, one.expected) << "case " << &one - cases;
  }
}

TEST(MavlinkConverter, SomeFamiliesGiveVelocityOnlyInFlight) {
  MavlinkConverter herelink(kHerelink);
  MavlinkConverter xblade(kXBlade);
  const Message position = *DecodeFrame(AsBytes(kPosition));
  EXPECT_TRUE(Convert(xblade, position)->vehicle_telemetry().has_velocity_x());
  EXPECT_FALSE(Convert(herelink, position)->vehicle_telemetry().has_velocity_x());
  Convert(herelink, FromDrone(MessageId::Heartbeat).Set(Heartbeat::kSystemStatus, Heartbeat::kStateActive));
  EXPECT_DOUBLE_EQ(Convert(herelink, position)->vehicle_telemetry().velocity_x(), 1.5);
}

TEST(MavlinkConverter, AveragesTheLatestTwentyKnownVoltages) {
  MavlinkConverter converter(kDroneLab);
  const auto report = [&](int millivolts) {
    return *Convert(converter, FromDrone(MessageId::BatteryStatus).Set(BatteryStatus::kFirstVoltage, millivolts));
  };
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(report(23000).has_vehicle_telemetry());
  EXPECT_FALSE(report(65535).has_vehicle_telemetry());
  EXPECT_FLOAT_EQ(report(25000).vehicle_telemetry().battery_level(), 0.525F);
  converter.RestartBatteryAverage();
  EXPECT_FALSE(report(25000).has_vehicle_telemetry());
}

TEST(MavlinkConverter, CountsEachMissionItemOnceAndJudgesItByItsOwnFrame) {
  using namespace MissionItemInt;
  LogCapture log;
  MavlinkConverter converter(kDeltaQuad);
  const auto mission = Convert(converter, FromDrone(MessageId::MissionCount).Set(MissionCount::kCount, 4))->mission();
  for (const Message& item : {MissionItem(2, {62, 22, 30}), MissionItem(0, {1, 1, 1}), MissionItem(0, {60, 20, 10}),
                              MissionItem(9, {}), MissionItem(1, {}).Set(kFrame, 1)}) {
    EXPECT_FALSE(Convert(converter, item)->has_mission_points());
  }

  const auto points = Convert(converter, MissionItem(3, {}).Set(kFrame, kFrameMission))->mission_points();

  EXPECT_EQ(IdOf(mission), Md5Tool::UuidFrom("DeltaQuadMission1234"));
  EXPECT_EQ(points.mission_id_lo(), mission.id_lo());
  ASSERT_EQ(points.points_size(), 2);
  EXPECT_EQ(points.points(0).latitude(), 60);
  EXPECT_EQ(points.points(1).altitudeagl(), 30);
  EXPECT_EQ(log.Count("unsupported coordinate frame"), 1);
  EXPECT_TRUE(log.Contains("Mission item int: 1, LOCAL_NED - WAYPOINT - 0,0,0")) << log.Text();
}

TEST(MavlinkConverter, StampsTheCameraAndCutsTextsAtTheirEnd) {
  MavlinkConverter converter(kHerelink);
  const auto camera = Convert(converter, {MessageId::CameraImageCaptured, {1, 100}})->camera();
  EXPECT_TRUE(camera.is_shooting_photo());
  EXPECT_EQ(camera.timestamp(), 1234);
  EXPECT_EQ(VehicleIdOf(camera), Md5Tool::UuidFrom("HerelinkDrone"));

  Convert(
      converter,
      FromDrone(MessageId::ComponentInformationBasic).Set(ComponentInformationBasic::kSerialNumber, {"SN7\0junk", 8}));
  EXPECT_EQ(converter.ReportedId(), "SN7");
}

// A started DeltaQuad source on a stepped clock.
class MavlinkLink : public testing::Test {
 protected:
  MavlinkLink() {
    subscriptions += source.peerConnectionCallback.Subscribe([this](bool connected) { reports.push_back(connected); });
    subscriptions += source.rtspHostnameFound.Subscribe([this](const std::string& host) { hosts.push_back(host); });
    source.Start();
  }

  void Connect() {
    drone.SendControllerHeartbeat();
    drone.SendDroneHeartbeat();
    ASSERT_TRUE(PumpUntil([&] { return !hosts.empty(); }));
  }

  LogCapture log;
  SteppedClock clock;
  TelemetrySourceDeltaQuad source;
  Envelopes envelopes{source};
  MavlinkDrone drone{15552};
  std::vector<bool> reports;
  std::vector<std::string> hosts;
  Subscriptions subscriptions;
};

TEST_F(MavlinkLink, FindsControllerThenDroneAndAnswersWithAHeartbeatASecond) {
  Testing::UdpPeer link;
  link.Send(15552, FromHex("fe0900ffbe000000000006080004034921"));
  link.Send(15552, FromHex("fe0900010100000000000203000303d598"));
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("Drone found"); }));
  EXPECT_TRUE(log.Contains("Found controller sysid 255 compid 190"));
  EXPECT_THAT(hosts, ElementsAre("127.0.0.1"));

  PumpFor(clock, 3500ms);

  ASSERT_TRUE(PumpUntil([&] { return link.Received().size() >= 4; }));
  EXPECT_EQ(link.Received().size(), 4);
  EXPECT_EQ(link.Received()[0], FromHex("fe09007c5d00000000000008000400708e"));

  // The drone is described once a second, and that goes out with the link's next message.
  EXPECT_TRUE(envelopes.all.empty());
  link.Send(15552, FromHex("fe0900010100000000000203000303d598"));
  ASSERT_TRUE(envelopes.Await(DataEnvelope::kVehicleTelemetry, 1));
  const auto vehicles = envelopes.Of(DataEnvelope::kVehicle);
  ASSERT_EQ(vehicles.size(), 3);
  EXPECT_EQ(IdOf(vehicles[0].vehicle()), Md5Tool::UuidFrom("DeltaQuadEvo"));
  EXPECT_EQ(vehicles[0].vehicle().model(), "Evo");
  EXPECT_TRUE(envelopes.all.back().has_vehicle_telemetry());
}

TEST_F(MavlinkLink, TakesNeitherTheDroneNorItsOwnIdsForTheController) {
  for (const Address sender : {Address{1, 1}, {1, 100}, {2, 1}, {124, 5}, {5, 93}, {7, 8}})
    drone.Send({MessageId::Heartbeat, sender});
  ASSERT_TRUE(PumpUntil([&] { return !reports.empty(); }));
  EXPECT_TRUE(log.Contains("Found controller sysid 7 compid 8"));
}

TEST_F(MavlinkLink, RaisesAFlightInTheHubsUnits) {
  Connect();
  drone.SendDroneHeartbeat();
  drone.SendState({.latitude = 60.5,
                   .longitude = -24.25,
                   .homeLatitude = 60.25,
                   .heading = 270,
                   .pitch = 5,
                   .roll = -10,
                   .down = -2});
  drone.SendStreamUrl("rtsp://pilot:hunter2@10.0.0.5/live");
  drone.SendMission({{60.1, 24.1, 40}, {60.2, 24.2, 45}});
  ASSERT_TRUE(envelopes.Await(DataEnvelope::kMissionPoints, 1));

  EXPECT_TRUE(envelopes.TelemetryAt(0).is_flying());
  const auto position = envelopes.TelemetryAt(1);
  EXPECT_EQ(position.timestamp(), Clock::UnixMilliseconds());
  EXPECT_THAT((std::array{position.latitude(), position.longitude(), position.altitude_agl(), position.altitude_wgs84(),
                          position.velocity_z()}),
              ElementsAre(60.5, -24.25, 50, 70, -2));
  EXPECT_NEAR(envelopes.TelemetryAt(2).heading_deg(), -90, 1e-4);
  EXPECT_NEAR(envelopes.TelemetryAt(2).pitch_deg(), 5, 1e-4);
  EXPECT_EQ(envelopes.TelemetryAt(3).satellite_count(), 14);
  EXPECT_FLOAT_EQ(envelopes.TelemetryAt(4).battery_level(), 0.8F);
  EXPECT_EQ(envelopes.TelemetryAt(5).home_latitude(), 60.25);
  EXPECT_TRUE(log.Contains("10.0.0.5/live"));
  EXPECT_FALSE(log.Contains("hunter2"));
}

TEST_F(MavlinkLink, LosesTheControllerOnlyToTheSilenceOfTheWholeLinkAndHoldsTheDroneBackUntilItSpeaks) {
  Connect();
  PumpFor(clock, 5500ms);
  EXPECT_THAT(reports, ElementsAre(true));
  PumpFor(clock, 3s);
  EXPECT_THAT(reports, ElementsAre(true, false));
  EXPECT_TRUE(envelopes.all.empty());

  // The next heartbeat brings the controller back, and the descriptions of the drone until it was lost.
  drone.SendControllerHeartbeat();
  ASSERT_TRUE(PumpUntil([&] { return reports.size() == 3; }));
  ASSERT_TRUE(PumpUntil([&] { return !envelopes.all.empty(); }));
  EXPECT_EQ(envelopes.Of(DataEnvelope::kVehicle).size(), 6);
  PumpFor(clock, 7s);
  EXPECT_THAT(reports, ElementsAre(true, false, true, false));

  // The drone's heartbeats alone keep the controller too.
  drone.SendControllerHeartbeat();
  for (std::size_t beats = 1; beats <= 8; ++beats) {
    drone.SendDroneHeartbeat();
    ASSERT_TRUE(envelopes.Await(DataEnvelope::kVehicleTelemetry, beats));
    PumpFor(clock, 1s);
  }
  EXPECT_EQ(std::ranges::count(reports, false), 2);
}

// While it exists, this test's private network refuses every datagram to 127.0.0.2.
class RefusedAddress {
 public:
  static constexpr IpAddress kAddress{0x7F000002};

  RefusedAddress() {
    // Local addresses are looked up first, before any rule could refuse them.
    Ip({"rule", "add", "pref", "100", "lookup", "local"});
    Ip({"rule", "del", "pref", "0"});
    Ip({"rule", "add", "pref", "10", "to", kAddress.ToString(), "prohibit"});
  }
  ~RefusedAddress() {
    Lift();
    Ip({"rule", "add", "pref", "0", "lookup", "local"});
    Ip({"rule", "del", "pref", "100"});
  }
  RefusedAddress(const RefusedAddress&) = delete;
  RefusedAddress& operator=(const RefusedAddress&) = delete;

  void Lift() {
    if (std::exchange(refusing, false)) Ip({"rule", "del", "pref", "10"});
  }

 private:
  static void Ip(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "ip");
    Testing::ChildProcess ip(arguments);
    ASSERT_EQ(ip.WaitForExit(), 0) << ip.Errors();
  }

  bool refusing = true;
};

TEST_F(MavlinkLink, TellsOnceOfRefusedHeartbeatsAndSendsOnWhenTheLinkTakesThem) {
  RefusedAddress refused;
  Testing::UdpPeer link(0, {.localAddress = RefusedAddress::kAddress});
  link.Send(15552, FromHex("fe0900ffbe000000000006080004034921"));
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("The heartbeat could not be sent"); }));
  PumpFor(clock, 3500ms);
  EXPECT_EQ(log.Count("The heartbeat could not be sent"), 1) << log.Text();

  refused.Lift();
  PumpFor(clock, 2s);
  EXPECT_TRUE(PumpUntil([&] { return link.Received().size() == 2; }));
}

TEST_F(MavlinkLink, StaysSilentWithoutItsPortAndAfterDisposalInFlight) {
  const int decays = log.Count("[TelemetrySourceDeltaQuad] Starting heartbeat decay");
  TelemetrySourceDeltaQuad second;
  second.Start();
  EXPECT_TRUE(log.Contains("Caught SocketException while trying to create UdpClient"));
  EXPECT_TRUE(log.Contains("Could not run ReadAndParseUdp because UdpClient is null"));
  EXPECT_EQ(log.Count("[TelemetrySourceDeltaQuad] Starting heartbeat decay"), decays + 1);

  drone.Fly({});
  ASSERT_TRUE(envelopes.Await(DataEnvelope::kVehicleTelemetry, 1));
  source.Dispose();
  source.Dispose();
  envelopes.all.clear();
  PumpFor(clock, 3s);
  EXPECT_TRUE(envelopes.all.empty());
}

TEST(MavlinkFamilies, DroneLabAsksForItsCameraMessages) {
  SteppedClock clock;
  TelemetrySourceDroneLab source;
  source.Start();
  MavlinkDrone drone(15551);
  drone.SendControllerHeartbeat();
  drone.SendDroneHeartbeat();
  ASSERT_TRUE(PumpUntil([&] { return drone.Received().size() == 3; }));
  EXPECT_EQ(drone.Received()[1],
            FromHex("fd200000017c5d4c00000080814300000000000000000000000000000000000000000000803f000201015030"));
  EXPECT_EQ(drone.Received()[2],
            FromHex("fd200000027c5d4c00000000834300247449000000000000000000000000000000000000803fff010101aac2"));
}

}  // namespace
}  // namespace Corvendale::Links
