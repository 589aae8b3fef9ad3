/*
 * Checks the air traffic client from its plain calculations up to a running connector. The first
 * tests feed fixed numbers to the direction, warning level, geoid and JSON functions. The
 * connector tests then run the whole path: telemetry describes the drone, the connector posts it
 * to a local web server, and the aircraft in the answer come back as events with a direction, a
 * level and a height. Server replies are set up before the drone is reported, since the connector
 * starts polling by itself once it knows the drone.
 */
#include <gmock/gmock.h>

#include "core/records/entities.h"
#include "core/records/json.h"
#include "core/records/telemetry_values.h"
#include "core/settings/user_data.h"
#include "engine/assets/assets.h"
#include "engine/scene/object.h"
#include "services/events/alarm_events.h"
#include "services/events/calibration_events.h"
#include "tests/services/support/services_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/web/web_server.h"
#include "traffic/client/geoid.h"
#include "traffic/client/safe_sky_connector.h"
#include "traffic/client/traffic_service.h"
#include "traffic/client/traffic_warning.h"

namespace Corvendale::Traffic {
namespace {

using Direction = AdsbRelativeDirection;
using Level = AdsbWarningLevel;
using testing::HasSubstr;

TEST(TrafficWarning, DirectionIsTheNearestOfEightAndTiesGoClockwiseFromNorth) {
  // The border between North and NorthEast lies 22.5 degrees off north, where x / y is about
  // 0.414. The case built from this value sits on that border and must give North. On the south
  // side, 0.38 (20.8 degrees) stays South and 0.42 (22.8 degrees) is already SouthWest.
  const float tan22 = std::tan(22.5F * 0.017453292F);
  const std::pair<Engine::Vec2, Direction> cases[] = {
      {{0, 5}, Direction::North},           {{3, 3}, Direction::NorthEast},    {{9, 0.1F}, Direction::East},
      {{2, -2}, Direction::SouthEast},      {{0.1F, -7}, Direction::South},    {{-4, -4.5F}, Direction::SouthWest},
      {{-1000, 0}, Direction::West},        {{-1, 1}, Direction::NorthWest},   {{0, 0}, Direction::North},
      {{tan22, 1}, Direction::North},       {{1, 0.5F}, Direction::NorthEast}, {{-0.38F, -1}, Direction::South},
      {{-0.42F, -1}, Direction::SouthWest},
  };
  for (const auto& [offset, expected] : cases) {
    EXPECT_EQ(FindClosestDirection(offset), expected) << offset.x << ", " << offset.y;
  }
}

TEST(TrafficWarning, LevelFollowsCoursesHeightAndWhereTheAircraftWouldPass) {
  struct Case {
    float otherCourseDeg;
    // Negative when the aircraft is lower. The height limits apply upwards only: 500 m below still
    // gives Level3, while 40 m above already drops to Level2 and 300 m above to Level1.
    double above;  // metres, aircraft over drone
    Engine::Vec2 other;
    Level expected;
  };
  // The drone flies north 2000 m north of the world origin; the warning looks at the line from the origin through the
  // aircraft.
  const Case cases[] = {
      {80, 0, {0, 4000}, Level::Level0},       // not converging
      {280, -50, {0, 4000}, Level::Level0},    //
      {180, 0, {0, 4000}, Level::Level3},      // head on
      {100, -500, {0, 4000}, Level::Level3},   // far below still counts
      {180, 40, {0, 4000}, Level::Level2},     // 40 m above is not close
      {180, 39.9, {30, 4000}, Level::Level3},  // the line passes 15 m off
      {180, 0, {200, 4000}, Level::Level2},    // 100 m off
      {180, 299, {0, 4000}, Level::Level2},    //
      {180, 300, {0, 4000}, Level::Level1},    //
      {180, 0, {4000, 4000}, Level::Level1},   // 1414 m off
      {180, 401, {0, 12100}, Level::Level0},   // far away and high
      {180, 401, {0, 12000}, Level::Level1},   // 10000 m is still near
      {180, 400, {0, 22000}, Level::Level1},   //
  };
  for (const Case& test : cases) {
    const Engine::Vec2 drone(0, 2000);
    // The drone has course 0 and height 30, so a case's course is also the angle between the two
    // courses. The last member is the offset from drone to aircraft, derived here so that it
    // agrees with the two positions.
    const TrafficGeometry geometry{0, test.otherCourseDeg, 30, 30 + test.above, drone, test.other, test.other - drone};
    EXPECT_EQ(DetermineWarningLevel(geometry), test.expected)
        << test.otherCourseDeg << " " << test.above << " " << test.other.x << ", " << test.other.y;
  }
  // The line from the origin through (4000, 4000) runs at 45 degrees, so the drone 2000 m north of
  // the origin is 2000 * sin 45 = 1414.2 m from it.
  EXPECT_NEAR(CalculateFutureNearestDistance({0, 2000}, {4000, 4000}), 1414.2, 0.1);
  // An aircraft at the origin gives the line no direction. The result is then the plain distance,
  // 5 for the 3-4-5 triangle, and not a division by zero.
  EXPECT_FLOAT_EQ(CalculateFutureNearestDistance({3, 4}, {0, 0}), 5);
}

TEST(GeoidGrid, ReadsTheNearestCellWithHalvesToEven) {
  const GeoidGrid grid(Engine::ReadAsset(GeoidGrid::kAsset));
  // Rows run from 90 down to -90 in quarter degrees: 180 * 4 + 1 = 721. The cases below rely on
  // that layout, so the test stops here if it differs.
  ASSERT_EQ(grid.Rows(), 721);
  struct Case {
    double latitude, longitude;
    std::size_t row, column;
    double height;
  };
  // The row is (90 - latitude) * 4, and the column is the longitude, taken from 0 to 360, times 4.
  // So -90 becomes 270 and column 1080. For 0.375 the row is 358.5 and the column 1.5, which go to
  // the even neighbours 358 and 2; for 0.125 they are 359.5 and 0.5, which go to 360 and 0.
  const Case cases[] = {
      {0, 0, 360, 0, 17.16},         {0, 90, 360, 360, -63.24},   {0, -90, 360, 1080, -4.29},
      {45, 0, 180, 0, 47.14},        {-45, 0, 540, 0, 21.24},     {45, -90, 180, 1080, -33.79},
      {90, 180, 0, 720, 13.61},      {90, -180, 0, 720, 13.61},   {-90, 180, 720, 720, -29.53},
      {-90, -180, 720, 720, -29.53}, {0, -0.1, 360, 1440, 17.16}, {0.125, 0.125, 360, 0, 17.16},
      {0.375, 0.375, 358, 2, 17.1},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(grid.ResolveIndex(test.latitude, test.longitude), test.column + test.row * GeoidGrid::kColumns)
        << test.latitude << ", " << test.longitude;
    // A missing height turns into 0 and still fails, because no expected height is within 0.1 of
    // 0.
    EXPECT_NEAR(grid.HeightAt(test.latitude, test.longitude).value_or(0), test.height, 0.1) << test.latitude;
  }
  // Positions off the globe and NaN must give no index, rather than be clamped to the nearest
  // cell.
  for (const auto& [latitude, longitude] : {std::pair{90.2, 0.0}, {-91.0, 0.0}, {0.0, -361.0}, {NAN, 0.0}}) {
    EXPECT_FALSE(grid.ResolveIndex(latitude, longitude)) << latitude << ", " << longitude;
  }
  EXPECT_FALSE(GeoidGrid().HeightAt(0, 0));
  // Height above sea level is the WGS84 height less the geoid height: 147.14 - 47.14 = 100. The
  // connector tests use the same place and height.
  EXPECT_NEAR(ConvertWgs84ToAmsl(grid, 45, 0, 147.14).value_or(0), 100, 0.005);

  const Testing::LogCapture log;
  SafeSkyConnector().TestEgm96Conversion();
  EXPECT_EQ(log.Count("[I] [SafeSkyConnector] Index "), 13);
  EXPECT_TRUE(log.Contains("Location 45, 0")) << log.Text();
  EXPECT_TRUE(log.Contains("Geoid height: 47.139923, should be 47.1396")) << log.Text();
}

TEST(TrafficService, WritesTheDroneAndReadsLooseAnswersButNoOtherShape) {
  EXPECT_EQ(RequestBody({}), R"([{"id":null,"latitude":0.0,"longitude":0.0,"altitude":0,"course":0,)"
                             R"("ground_speed":0,"last_update":0}])");
  // The service's whole numbers may come with fractions and nulls; one entry that cannot be read costs only itself.
  const auto [traffic, skipped] = ParseTraffic(
      R"([{"id":"a","latitude":60.5,"longitude":1,"altitude":-3.0,"course":12.5,"ground_speed":13.6,"call_sign":null,
           "turn_rate":null,"vertical_rate":null,"last_update":1.8e9},
          null, {}, {"id":"no place","latitude":1}, {"id":"b","latitude":1,"longitude":2,"altitude":"high"},
          [1], {"id":"c","latitude":-1,"longitude":-2,"course":1e30}, {"ID":"d","Latitude":3,"Longitude":4}])");
  ASSERT_EQ(traffic.size(), 2U);
  // Eight entries go in and two come out, yet five are counted: the count covers fewer entries
  // than were left out.
  EXPECT_EQ(skipped, 5U);
  EXPECT_EQ(traffic[0].id, "a");
  EXPECT_EQ(traffic[0].latitude, 60.5);
  EXPECT_EQ(traffic[0].altitude, -3);
  // 12.5 goes to the even neighbour 12, while 13.6 below goes to 14.
  EXPECT_EQ(traffic[0].course, 12);
  EXPECT_EQ(traffic[0].ground_speed, 14);
  EXPECT_EQ(traffic[0].last_update, 1'800'000'000);
  // This entry spells its keys ID, Latitude and Longitude, so key names are matched without regard
  // to case.
  EXPECT_EQ(traffic[1].id, "d");
  EXPECT_TRUE(ParseTraffic("[]").aircraft.empty());
  // A bad entry costs only itself, but an answer that is no list as a whole throws, so that
  // callers can tell it from a sky without traffic.
  for (const char* bad : {"", "{}", "[{", R"({"aircraft":[]})"}) {
    EXPECT_THROW(ParseTraffic(bad), JsonError) << bad;
  }
}

// An aircraft near the drone, as the service reports it.
struct Aircraft {
  std::string id;
  double east, north;  // metres from the drone
  int course;          // degrees
  int altitude;        // metres above mean sea level
};

// Runs a real connector against a local web server. The members are built in the order they are
// declared: the server needs a certificate from the authority, and the log capture comes before
// the connector so that it sees the connector's first messages.
class ConnectorTest : public Testing::ServicesTest {
 public:
  static constexpr Location kDrone{45, 0};
  static constexpr double kDroneWgs84 = 147.14;  // 100 m above mean sea level
  static constexpr const char* kKey = "key-5f2c9e";

  // The connector has already been added when this body runs, but it takes up its settings only
  // once frames run. That is why a test can still change the address or the user setting at its
  // start.
  ConnectorTest() {
    authority.Trust();
    UserDataFile::Update([](UserData& data) { data.EnableSafeSky = true; });
    connector.apiUrl = server.Url();
    connector.apiKey = kKey;
    connector.timeBetweenPollsMs = 100;
    connector.radiusM = 7000;
  }

  // Runs after every connector test, so none of them may let the API key reach the log, not even
  // the one whose server repeats the key in its reply.
  void TearDown() override {
    EXPECT_FALSE(log.Contains(kKey)) << log.Text();
    ServicesTest::TearDown();
  }

  // Builds the service's JSON from offsets in metres, by laying them out around the drone's
  // Mercator position and turning the result back into latitude and longitude. Aircraft keep their
  // order, which the event checks rely on.
  static std::string Answer(const std::vector<Aircraft>& aircraft) {
    Json answer = Json::array();
    const LocationMercator drone = kDrone.ToMercator();
    for (const Aircraft& plane : aircraft) {
      const Location at = LocationCartesian(plane.east, plane.north, drone).ToLocation();
      answer.push_back({{"id", plane.id},
                        {"last_update", 1'800'000'000},
                        {"status", "AIRBORNE"},
                        {"altitude", plane.altitude},
                        {"course", plane.course},
                        {"ground_speed", 25},
                        {"latitude", at.Latitude},
                        {"longitude", at.Longitude}});
    }
    return CompactJson(answer);
  }

  // Sends what the connector needs for a request. The vehicle record comes last and brings the id,
  // without which nothing is posted. The 30 m above ground is also the base for the heights of
  // aircraft in the events.
  void ReportDrone() {
    telemetry.Send<DroneLocation>(kDrone);
    telemetry.Send<AltitudeWgs84>(kDroneWgs84);
    telemetry.Send<AltitudeAgl>(30.0);
    telemetry.Send<DroneAttitude>({0.5, 0, 0});
    telemetry.Send<DroneVelocity>({3, 4.9, -1});
    telemetry.SendRecord(VehicleEntity(kDroneId, telemetry.NextTimestamp(), "Kestrel", "", false, {}));
  }

  std::size_t RequestCount() const { return server.Requests().size(); }

  const Uuid kDroneId = Uuid::FromGuid(*Guid::Parse("01234567-89ab-cdef-fedc-ba9876543210"));
  Testing::LogCapture log;
  Testing::CertificateAuthority authority;
  Testing::WebServer server{authority.Issue()};
  SafeSkyConnector& connector = AddObject("Traffic client").Add<SafeSkyConnector>();
};

TEST_F(ConnectorTest, PostsTheDroneOnceItsIdAndPlaceAreKnown) {
  server.Serve("/v1/uav", "[]");
  telemetry.Send<AltitudeWgs84>(kDroneWgs84);
  telemetry.Send<DroneLocation>(kDrone);
  // Place and altitude are known but the id is not. Half a second spans about five polling
  // intervals, so a request sent too early would be seen.
  EXPECT_FALSE(RunInRealTimeUntil([&] { return RequestCount() > 0; }, 500ms)) << "the service needs the drone's id";

  ReportDrone();
  ASSERT_TRUE(RunInRealTimeUntil([&] { return RequestCount() >= 2; }));

  const Testing::WebRequest request = server.Requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/v1/uav");
  EXPECT_EQ(request.target, "/v1/uav?return_nearby_traffic=true&rad=7000");
  EXPECT_EQ(request.headers.at("x-api-key"), kKey);
  EXPECT_EQ(request.headers.at("content-type"), "application/json");
  const Json body = ParseJson(request.body);
  ASSERT_TRUE(body.is_array() && body.size() == 1) << request.body;
  // Only the first 15 characters of the id are sent, hyphens included.
  EXPECT_EQ(body[0]["id"], "01234567-89ab-c");
  EXPECT_EQ(body[0]["latitude"], 45.0);
  EXPECT_EQ(body[0]["longitude"], 0.0);
  EXPECT_EQ(body[0]["altitude"], 100);
  EXPECT_EQ(body[0]["course"], 0) << "half a degree rounds to even";
  // The reported velocity is 5.75 long over its first two components and 5.83 over all three, so
  // the 5 is not a rounding to the nearest whole number.
  EXPECT_EQ(body[0]["ground_speed"], 5);
  EXPECT_NEAR(body[0]["last_update"].get<double>(), static_cast<double>(Clock::UnixMilliseconds()) / 1000, 5);
  EXPECT_TRUE(log.Contains("[I] [SafeSkyConnector] Starting API poller"));
}

TEST_F(ConnectorTest, TheAltitudeIsCorrectedWhereTheDroneIsNow) {
  server.Serve("/v1/uav", "[]");
  ReportDrone();
  // Only the place changes; the WGS84 altitude is not sent again. The geoid height here is -63.24,
  // so the result is 210.38, sent as 210. With the geoid height of the first place it would be
  // 100.
  telemetry.Send<DroneLocation>(Location(0, 90));
  ASSERT_TRUE(RunInRealTimeUntil([&] { return RequestCount() >= 1; }));

  EXPECT_EQ(ParseJson(server.Requests().front().body)[0]["altitude"], 210) << "147.14 m + 63.24 m";
}

TEST_F(ConnectorTest, EachAircraftBecomesAnEventWithItsDirectionAndLevel) {
  // The drone flies north 30 m above the ground and 100 m above the sea, at the world origin.
  const std::vector<Aircraft> aircraft = {
      {"N", 0, 1000, 180, 100}, {"NE", 700, 700, 60, 100},      {"E", 1000, 0, 180, 200},  {"SE", 700, -700, 180, 450},
      {"S", 0, -1000, 200, 50}, {"SW", -8000, -8000, 180, 600}, {"W", -1000, 0, 180, 100}, {"NW", -700, 700, 135, 100},
  };
  server.Serve("/v1/uav", Answer(aircraft));
  Services::Send(OriginLocationEvent(kDrone));
  ReportDrone();

  ASSERT_TRUE(RunInRealTimeUntil([&] { return events.Count<SafeSkyTrafficEvent>() >= aircraft.size(); }));

  // The drone is at the origin, so each line passes right through it and only course, height and
  // distance decide. NE flies at 60 degrees and does not converge. E is 100 m higher, hence
  // Level2, and SE 350 m higher, hence Level1. SW is 500 m higher and 11.3 km away, beyond both
  // the 400 m and the 10 km limit, hence Level0. The last number is the height over the drone's
  // ground: 200 - 100 + 30 = 130 for E.
  const std::vector<std::tuple<std::string, Direction, Level, int>> expected = {
      {"N", Direction::North, Level::Level3, 30},  {"NE", Direction::NorthEast, Level::Level0, 30},
      {"E", Direction::East, Level::Level2, 130},  {"SE", Direction::SouthEast, Level::Level1, 380},
      {"S", Direction::South, Level::Level3, -20}, {"SW", Direction::SouthWest, Level::Level0, 530},
      {"W", Direction::West, Level::Level3, 30},   {"NW", Direction::NorthWest, Level::Level3, 30},
  };
  const auto published = events.All<SafeSkyTrafficEvent>();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [id, direction, level, height] = expected[i];
    const SafeSkyTrafficEvent& event = published[i];
    EXPECT_EQ(event.Id, id);
    EXPECT_EQ(event.RelativeDirection, direction) << id;
    EXPECT_EQ(event.WarningLevel, level) << id;
    EXPECT_EQ(event.Altitude, height) << id;
    // The service gives seconds and the event carries milliseconds.
    EXPECT_EQ(event.Instant, 1'800'000'000'000U);
    EXPECT_EQ(event.Status, "AIRBORNE");
    EXPECT_EQ(event.GroundSpeed, 25);
    EXPECT_FLOAT_EQ(event.HeadingDeg, static_cast<float>(aircraft[i].course));
    EXPECT_TRUE(event.HasValue);
  }
}

TEST_F(ConnectorTest, WithoutAnOriginTheDroneStandsInForIt) {
  // "far" is 500 m higher and 20 km away, past both limits, so it gets Level0 although it flies
  // towards the drone.
  server.Serve("/v1/uav", Answer({{"far", 0, 20000, 180, 600}, {"east", 3000, 0, 90, 100}}));
  ReportDrone();

  ASSERT_TRUE(RunInRealTimeUntil([&] { return events.Count<SafeSkyTrafficEvent>() >= 2; }));

  EXPECT_EQ(events.All<SafeSkyTrafficEvent>()[0].WarningLevel, Level::Level0);
  EXPECT_EQ(events.All<SafeSkyTrafficEvent>()[1].RelativeDirection, Direction::East);
}

TEST_F(ConnectorTest, FailedPollsAreLoggedAndPollingGoesOnUntilTheKeyIsRefused) {
  // Counted in the server's handler and read by the waiting test, which may be on different
  // threads.
  std::atomic<int> polls = 0;
  server.Handle("/v1/uav", [&](const Testing::WebRequest&) {
    switch (++polls) {
      case 1:
        return Testing::WebReply{500, "overloaded"};
      case 2:
        return Testing::WebReply{200, "<html>"};
      case 3:
        return Testing::WebReply{200, R"({"traffic": []})"};
      case 4:
        // The list itself is valid. X has a place, but its latitude is out of range, so it is
        // skipped by name; Y has no place and is only counted.
        return Testing::WebReply{200, R"([{"id": "X", "latitude": 95, "longitude": 0}, {"id": "Y"}])"};
      case 5:
        // A good answer after four bad ones shows that polling has recovered.
        return Testing::WebReply{200, Answer({{"A", 0, 500, 0, 100}})};
      default:
        return Testing::WebReply{401, std::string("bad key ") + kKey};
    }
  });
  ReportDrone();

  ASSERT_TRUE(RunInRealTimeUntil([&] { return log.Contains("Invalid API key, stopping..."); }));
  // The refusal is the sixth poll. One second would leave room for about ten more, so a seventh
  // would show.
  EXPECT_FALSE(RunInRealTimeUntil([&] { return polls > 6; }, 1s)) << "nothing is polled after the key was refused";
  EXPECT_THAT(log.Text(), HasSubstr("[E] [SafeSkyConnector] overloaded"));
  EXPECT_THAT(log.Text(), HasSubstr("[E] [SafeSkyConnector] Invalid API key, stopping..."));
  EXPECT_THAT(log.Text(), HasSubstr("[E] [SafeSkyConnector] bad key ***"));
  // The second and third replies, one not JSON and the other an object, end in the same message.
  EXPECT_EQ(log.Count("[E] [SafeSkyConnector] The traffic service gave an answer that is not a list"), 2);
  EXPECT_EQ(log.Count("Skipping aircraft X"), 1);
  EXPECT_EQ(log.Count("Skipped 1 entries"), 1);
  ASSERT_EQ(events.Count<SafeSkyTrafficEvent>(), 1U);
  EXPECT_EQ(events.Last<SafeSkyTrafficEvent>().Id, "A");
}

TEST_F(ConnectorTest, AnUnreachableServiceIsLoggedAndTriedAgain) {
  {
    // The server is gone at the end of this block, which leaves the connector with an address
    // where nothing answers.
    const Testing::WebServer gone;
    connector.apiUrl = gone.Url();
  }
  ReportDrone();

  // Two errors are needed: the second shows that a failed connection, unlike a refused key, does
  // not stop polling.
  ASSERT_TRUE(RunInRealTimeUntil([&] { return log.Count("[E] [SafeSkyConnector]") >= 2; }));
}

TEST_F(ConnectorTest, StaysOffWithoutTheSettingOrAService) {
  UserDataFile::Update([](UserData& data) { data.EnableSafeSky = false; });
  ReportDrone();
  // Lets the first connector start while the setting is off. Turning the setting on afterwards
  // does not wake it, and it leaves the second connector only the missing address as a reason to
  // stay off.
  RunFrames();
  UserDataFile::Update([](UserData& data) { data.EnableSafeSky = true; });
  auto& unset = AddObject("Unset").Add<SafeSkyConnector>();
  RunFor(1s);

  EXPECT_FALSE(connector.Owner().IsActiveInHierarchy());
  EXPECT_FALSE(unset.Owner().IsActiveInHierarchy());
  EXPECT_EQ(RequestCount(), 0U);
  // Both connectors are counted, since the message about the missing service begins with the same
  // words.
  EXPECT_EQ(log.Count("[I] [SafeSkyConnector] SafeSky disabled"), 2);
  EXPECT_TRUE(log.Contains("SafeSky disabled: no traffic service is set"));
}

}  // namespace
}  // namespace Corvendale::Traffic
