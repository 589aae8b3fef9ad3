#include <atomic>

#include "core/geo/location.h"
#include "core/records/json.h"
#include "tests/support/waiting.h"
#include "tests/support/web/web_server.h"
#include "tests/system/support/program.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kKey = "traffic-key-93e1d7";
constexpr Location kDrone{45, 0};

// One aircraft 2 km away in each of the eight directions, clockwise from north.
std::string EightAircraft() {
  constexpr const char* kIds[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  Json answer = Json::array();
  for (int i = 0; i < 8; ++i) {
    const double bearing = i * 45 * std::numbers::pi / 180;
    const Location at =
        LocationCartesian(2000 * std::sin(bearing), 2000 * std::cos(bearing), kDrone.ToMercator()).ToLocation();
    answer.push_back({{"id", kIds[i]},
                      {"last_update", 1'800'000'000},
                      {"altitude", 150},
                      {"course", 180},
                      {"latitude", at.Latitude},
                      {"longitude", at.Longitude}});
  }
  return CompactJson(answer);
}

TEST(TrafficService, ThePilotsDroneIsReportedAndTheServiceMayFailUntilItRefusesTheKey) {
  CertificateAuthority authority;
  WebServer server(authority.Issue());
  std::atomic<int> polls = 0;
  server.Handle("/v1/uav", [&](const WebRequest&) {
    switch (++polls) {
      case 1:
        return WebReply{500, "down for maintenance"};
      case 2:
        return WebReply{200, "\x01garbage"};
      case 3:
        return WebReply{200, EightAircraft()};
      default:
        return WebReply{401, std::string("no such key: ") + kKey};
    }
  });
  Program orvane({.environment = {{"ORVANE_TRAFFIC_URL", server.Url("/")},
                                  {"ORVANE_TRAFFIC_KEY", kKey},
                                  {"SSL_CERT_FILE", authority.File().string()}},
                  .settings = R"({"EnableSafeSky": true, "LogSetting": {"MinimumLogLevel": 1, "LogEvents": true}})",
                  .size = "320x180"});
  ASSERT_TRUE(orvane.Run("wait 0"));
  EnvelopeSender sender;
  EnvelopeBuilder drone;
  sender.Send(drone.Vehicle("name: 'Kestrel'"));
  sender.Send(
      drone.Telemetry("latitude: 45 longitude: 0 altitude_wgs84: 147.14 altitude_agl: 20 heading_deg: 10 "
                      "velocity_x: 3 velocity_y: 4"));

  ASSERT_TRUE(orvane.WaitForLog("[E] [SafeSkyConnector] Invalid API key, stopping..."));
  ASSERT_TRUE(orvane.Run("wait 4"));

  EXPECT_EQ(polls, 4) << "polling stops at the refused key";
  const WebRequest request = server.Requests().front();
  EXPECT_EQ(request.target, "/v1/uav?return_nearby_traffic=true&rad=20000");
  EXPECT_EQ(request.headers.at("x-api-key"), kKey);
  const Json drone0 = ParseJson(request.body).at(0);
  std::string id;
  AppendText(id, drone.Id().ToGuid());
  EXPECT_EQ(drone0.at("id"), id.substr(0, 15));
  EXPECT_EQ(drone0.at("latitude"), 45.0);
  EXPECT_EQ(drone0.at("altitude"), 100) << "147.14 m above the ellipsoid is 100 m above the sea here";
  EXPECT_EQ(drone0.at("course"), 10);
  EXPECT_EQ(drone0.at("ground_speed"), 5);

  const std::string log = orvane.Log();
  EXPECT_THAT(log, HasSubstr("[E] [SafeSkyConnector] down for maintenance"));
  EXPECT_THAT(log, HasSubstr("[E] [SafeSkyConnector] The traffic service gave an answer that is not a list"));
  for (const char* aircraft : {"N", "NE", "E", "SE", "S", "SW", "W", "NW"}) {
    EXPECT_THAT(log, HasSubstr(fmt::format("Event: SafeSkyTrafficEvent(Instant = 1800000000000, Id = {},", aircraft)));
  }
  EXPECT_THAT(log, Not(HasSubstr(kKey)));
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST(TrafficService, NothingIsPolledWithTheSwitchOff) {
  CertificateAuthority authority;
  WebServer server(authority.Issue());
  Program orvane({.environment = {{"ORVANE_TRAFFIC_URL", server.Url()},
                                  {"ORVANE_TRAFFIC_KEY", kKey},
                                  {"SSL_CERT_FILE", authority.File().string()}},
                  .size = "320x180"});
  ASSERT_TRUE(orvane.WaitForLog("[I] [SafeSkyConnector] SafeSky disabled"));
  EnvelopeSender sender;
  EnvelopeBuilder drone;
  sender.Send(drone.Vehicle());
  sender.Send(drone.Telemetry("latitude: 45 longitude: 0"));
  ASSERT_TRUE(orvane.Run("wait 4"));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(orvane.Quit(), 0);
}

}  // namespace
}  // namespace Corvendale::Testing
