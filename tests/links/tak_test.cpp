#include <thread>

#include "core/async/dispatcher.h"
#include "links/tak/detail_xml.h"
#include "links/tak/tak_source.h"
#include "proto/misb.pb.h"
#include "tests/links/envelopes.h"
#include "tests/links/support/tak_sender.h"

namespace Corvendale::Links {
namespace {

using Testing::TakDetailWithVideo;

TEST(TakDetail, RefusesMalformedXmlValuesAndEntities) {
  for (const char* xml : {"<vehicle", R"(<vehicle isFlying="1"/>)", R"(<vehicle batteryRemainingCapacity="4.5"/>)",
                          R"(<!DOCTYPE a [<!ENTITY e SYSTEM "file:///etc/passwd">]><__video url="&e;"/>)",
                          R"(</root><!DOCTYPE a [<!ENTITY e "x">]><root>)"}) {
    EXPECT_THROW(ParseCotDetail(xml), std::runtime_error) << xml;
  }
}

TEST(TakDetail, RefusesNestingDeeperThanAnyDroneSends) {
  const auto nested = [](int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    xml += R"(<vehicle isFlying="true"/>)";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
  };
  EXPECT_TRUE(ParseCotDetail(nested(kDeepestCotDetail - 1)).isFlying);
  EXPECT_THROW(ParseCotDetail(nested(kDeepestCotDetail)), CotDetailTooDeep);
  // Refused at the first element too deep, before the rest is read: this one is never closed.
  std::string unclosed;
  for (int i = 0; i <= kDeepestCotDetail; ++i) unclosed += "<a>";
  EXPECT_THROW(ParseCotDetail(unclosed + std::string(60'000, '<')), CotDetailTooDeep);
}

TEST(TakDetail, AcceptsOnlyPlainRtspAddresses) {
  for (const char* url :
       {"rtsp://10.0.0.5", "RTSPS://user:p%40ss@drone.local:322/a/b?x=1&y=2", "rtsp://[fe80::1]:554/s"}) {
    EXPECT_TRUE(IsSafeRtspUrl(url)) << url;
  }
  for (const char* url : {"", "rtsp://", "rtsp:///live", "file:///etc/passwd", "http://h/", "rtsp://h:99999/",
                          "rtsp://h:x/", "rtsp://h/a b", "rtsp://h/a!filesink", "rtsp://h/\"", "rtsp://h/'",
                          "rtsp://h/\\", "rtsp://h/\n", "rtsp://h/\u00a0"}) {
    EXPECT_FALSE(IsSafeRtspUrl(url)) << url;
  }
}

// A started source on a stepped clock.
class TakLink : public testing::Test {
 protected:
  TakLink() {
    subscriptions += source.peerConnectionCallback.Subscribe([this](bool connected) { reports.push_back(connected); });
    subscriptions += source.rtspUriFound.Subscribe([this](const std::string& uri) { uris.push_back(uri); });
    source.Start();
  }

  void Connect() {
    sender.SendController();
    sender.SendDrone();
    ASSERT_TRUE(envelopes.Await(DataEnvelope::kVehicleTelemetry, 1));
  }

  LogCapture log;
  SteppedClock clock;
  TelemetrySourceTak source;
  Envelopes envelopes{source};
  Testing::TakSender sender;
  std::vector<bool> reports;
  std::vector<std::string> uris;
  Subscriptions subscriptions;
};

TEST_F(TakLink, FindsTheDroneAfterItsControllerAndLosesBothOnTheEleventhTick) {
  sender.SendDrone({.uid = "too-early"});
  Connect();
  EXPECT_FLOAT_EQ(envelopes.TelemetryAt(0).battery_level(), 0.85F);
  EXPECT_TRUE(envelopes.TelemetryAt(0).is_flying());

  PumpFor(clock, 10500ms);
  EXPECT_THAT(reports, ElementsAre(true));
  PumpFor(clock, 3s);
  EXPECT_THAT(reports, ElementsAre(true, false));
  EXPECT_TRUE(log.Contains("Vehicle lost"));
  EXPECT_EQ(envelopes.all.size(), 1);

  // The descriptions of the silence go out with the drone's next event, before it.
  sender.SendController();
  sender.SendDrone();
  ASSERT_TRUE(envelopes.Await(DataEnvelope::kVehicleTelemetry, 2));
  EXPECT_THAT(reports, ElementsAre(true, false, true));
  const auto vehicles = envelopes.Of(DataEnvelope::kVehicle);
  ASSERT_EQ(vehicles.size(), 10);
  EXPECT_EQ(IdOf(vehicles[0].vehicle()), Md5Tool::UuidFrom("KiteSkydio"));
  EXPECT_EQ(vehicles[0].vehicle().serial_code(), "drone-1");
  EXPECT_TRUE(envelopes.all.back().has_vehicle_telemetry());
}

TEST_F(TakLink, AnotherDroneDoesNotReviveTheLostOne) {
  Connect();
  PumpFor(clock, 12s);
  sender.SendController();
  sender.SendDrone({.uid = "another"});
  sender.SendDrone({.xmlDetail = "<shape></shape>"});
  sender.SendDatagram("\xBF\x01\xBF");
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("Udp service failure"); }));
  envelopes.all.clear();
  PumpFor(clock, 2s);
  EXPECT_TRUE(envelopes.all.empty());

  Connect();
  EXPECT_EQ(log.Count("Vehicle initialization complete"), 2);
}

// Events nested beyond reason are refused before the main thread sees them: they neither describe the drone nor keep
// it alive.
TEST_F(TakLink, RefusesDeeplyNestedEventsBeforeTheyCount) {
  sender.SendController();
  std::string nested;
  for (int i = 0; i < 100; ++i) nested += "<a>";
  sender.SendDrone({.uid = "stranger", .callsign = "Stranger", .xmlDetail = nested});
  sender.SendDrone();
  ASSERT_TRUE(envelopes.Await(DataEnvelope::kVehicleTelemetry, 1));
  EXPECT_TRUE(log.Contains("Udp service failure: The detail is nested deeper than 32 elements"));
  // The drone's description goes out with its next event.
  PumpFor(clock, 3s);
  sender.SendDrone();
  ASSERT_TRUE(envelopes.Await(DataEnvelope::kVehicleTelemetry, 2));
  ASSERT_FALSE(envelopes.Of(DataEnvelope::kVehicle).empty());
  EXPECT_EQ(envelopes.Of(DataEnvelope::kVehicle).front().vehicle().serial_code(), "drone-1");
}

TEST_F(TakLink, ReadsAllAttributesAndReportsTheFirstSafeVideoAddress) {
  sender.SendController();
  sender.SendDatagram("\xBF");
  sender.SendDrone({.callsign = std::nullopt});
  sender.SendDrone({.xmlDetail = R"(<vehicle isFlying="False" batteryRemainingCapacity="40"/>)"});
  for (const char* url : {"rtsp://h/ ! filesink location=x", "rtsp://h/first", "rtsp://h/second"}) {
    sender.SendDrone({.xmlDetail = TakDetailWithVideo(url)});
  }
  ASSERT_TRUE(envelopes.Await(DataEnvelope::kVehicleTelemetry, 4));
  EXPECT_TRUE(log.Contains("Callsign missing"));
  EXPECT_FALSE(log.Contains("[E]")) << log.Text();
  EXPECT_FLOAT_EQ(envelopes.TelemetryAt(0).battery_level(), 0.4F);
  EXPECT_TRUE(envelopes.TelemetryAt(0).has_is_armed() && !envelopes.TelemetryAt(0).is_armed());
  EXPECT_THAT(uris, ElementsAre("rtsp://h/first"));
}

TEST_F(TakLink, RaisesKlvAtOnceWithHomeAndHeightFromTheFirstPacket) {
  Wire::Misb0601Value values;
  values.set_sensor_latitude(1);
  values.set_sensor_longitude(24);
  values.set_sensor_true_altitude(100);
  source.HandleKlv(values);
  Connect();
  std::jthread([&] {
    values.set_sensor_latitude(60);
    source.HandleKlv(values);
    values.set_sensor_true_altitude(130);
    values.set_sensor_east_velocity(3);
    values.set_sensor_relative_elevation_angle(-45);
    source.HandleKlv(values);
  }).join();
  Dispatcher::Pump();

  EXPECT_EQ(envelopes.TelemetryAt(1).home_latitude(), 60);
  EXPECT_FALSE(envelopes.TelemetryAt(1).has_altitude_agl());
  EXPECT_FALSE(envelopes.TelemetryAt(2).has_home_latitude());
  EXPECT_EQ(envelopes.TelemetryAt(2).altitude_agl(), 30);
  EXPECT_EQ(envelopes.TelemetryAt(2).velocity_y(), 3);
  ASSERT_EQ(envelopes.Of(DataEnvelope::kGimbal).size(), 1);
  EXPECT_EQ(envelopes.all.back().gimbal().pitch_deg(), -45);
}

TEST(TakSource, StaysSilentWhenItsPortIsTaken) {
  LogCapture log;
  const UdpSocket exclusive(6969);
  TelemetrySourceTak source;
  source.Start();
  EXPECT_TRUE(log.Contains("Could not run ReadAndParseUdp because UdpClient is null"));
}

}  // namespace
}  // namespace Corvendale::Links
