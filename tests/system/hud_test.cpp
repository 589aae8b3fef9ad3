/*
 * Runs the real program against a simulated drone and checks the head-up display through its
 * texts, its placed elements and the pixels of its screenshots. A fixture calibrates the program,
 * then a background thread repeats a full drone report every 100 ms while the test moves the
 * drone, turns the user's head and sends extra fields. Both threads share one position, envelope
 * builder and sender under a mutex. Each test calls TakeOff first; emptying `link` plays a lost
 * connection, and Connect restores it.
 */
#include <mutex>
#include <regex>

#include <gmock/gmock.h>

#include "mapkit/demo_area.h"
#include "tests/engine/support/pixels.h"
#include "tests/links/support/repeater.h"
#include "tests/support/waiting.h"
#include "tests/system/support/calibration.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using Engine::Vec2;
using Engine::Vec3;

constexpr float kPixelsPerRadian = 623.5F;  // in the middle of the view

// The program, calibrated with true north well off its z axis, and a drone that reports ten times a second.
class HudSystemTest : public testing::Test {
 protected:
  // Uses the builder and sender without the lock, which holds only because the reporting thread
  // starts on the last line. A failed ASSERT returns from this function alone, so callers wrap it
  // in ASSERT_NO_FATAL_FAILURE.
  void TakeOff() {
    ASSERT_TRUE(Calibrate(orvane, drone, site));
    // Moving off fixes the origin.
    sender.Send(drone.Telemetry("is_armed: true is_flying: true"));
    sender.Send(drone.Telemetry("latitude: {} longitude: {} velocity_x: 20 velocity_y: 0 velocity_z: 0",
                                site.location.Latitude, site.location.Longitude));
    // Lets the moving report be taken in before the repeated ones, which carry zero velocity,
    // begin.
    ASSERT_TRUE(orvane.Run("wait 0.2"));
    Connect();
  }

  void Connect() {
    link = Repeat(100ms, [this] { Report(); });
  }

  // Hovers this far east, up and north of the site, with the user looking at it.
  [[nodiscard]] testing::AssertionResult Hover(const Vec3& where) {
    {
      // The lock ends before the program is driven, so reports go on from the new place while the
      // head turns.
      const std::lock_guard lock(mutex);
      place = where;
    }
    // ScenePoint takes east, north, up, whereas `where` holds east, up, north; hence y and z
    // change places.
    const Vec3 angles =
        Engine::EulerAngles(Engine::LookRotation(site.ScenePoint(where.x, where.z, where.y) - site.head));
    return orvane.Run(fmt::format("head 0 1.7 0 {} {}", angles.y, Engine::DeltaAngle(0, angles.x)));
  }

  // Meant for fields that Report leaves out, such as battery_level, so that no later report
  // carries another value.
  void Send(std::string_view fields) {
    const std::lock_guard lock(mutex);
    sender.Send(drone.Telemetry(fields));
  }

  // From the middle of the view to that of the brackets, which have this radius in pixels.
  std::optional<float> BracketErrorDeg(int radius, std::string_view screenshot) {
    // Averages the offsets of all nearly white pixels in a square around the view's middle.
    // Brackets centred there cancel out to about zero.
    const Engine::Bitmap view = orvane.Screenshot(screenshot);
    const auto isBracket = IsColor(0xFFFFFF, 25);
    const int reach = radius + 18;
    Vec2 sum(0);
    int count = 0;
    for (int y = -reach; y < reach; ++y) {
      for (int x = -reach; x < reach; ++x) {
        if (!isBracket.Matches(view.At(view.width / 2 + x, view.height / 2 + y))) continue;
        // Counts from pixel centres. With a reach of 126 the offsets run from -125.5 to 125.5;
        // without the half, centred brackets would seem shifted.
        sum += Vec2(x, y) + 0.5F;
        ++count;
      }
    }
    // Too few white pixels, under 216 for a radius of 108, mean that no brackets were found. This
    // also keeps the division below from a count of zero.
    if (count < radius * 2) return std::nullopt;
    // A mean offset of 5.4 pixels gives 5.4 / 623.5 = 0.0087 radians, or about 0.5°.
    return glm::length(sum) / static_cast<float>(count) / kPixelsPerRadian * Engine::kRadToDeg;
  }

  const Site site{.trueNorthDeg = 40, .location = {MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude}};
  Program orvane{InFlight()};

 private:
  void Report() {
    const std::lock_guard lock(mutex);
    const Location location = site.LocationAt(place.x, place.z);
    sender.Send(drone.Vehicle("name: 'Kestrel'"));
    // The tests expect these figures as shown: 272.4 as 272°, 1265 s as 21:05. The ultrasonic
    // height is 0.4 lower so that the two heights can be told apart, as 120.5 and 120.1.
    sender.Send(drone.Telemetry(
        "latitude: {} longitude: {} altitude_agl: {} ultrasonic_height: {} velocity_x: 0 velocity_y: 0 velocity_z: 0 "
        "heading_deg: 272.4 pitch_deg: 0 roll_deg: 0 is_flying: true satellite_count: 17 is_home_location_set: true "
        "remaining_flight_time_seconds: 1265 battery_needed_to_go_home_percentage: 24 "
        "battery_needed_to_land_from_current_height_percentage: 9",
        location.Latitude, location.Longitude, place.y, place.y - 0.4F));
    // 1200 of 2000 MB free is the 60 % that the tests look for, and 125 s is 00:02:05.
    sender.Send(
        drone.Camera("mode: VIDEO is_recording_video: true current_video_recording_sec: 125 storage_total_mb: 2000 "
                     "storage_free_mb: 1200"));
  }

  std::mutex mutex;  // guards the next three
  Vec3 place{};
  EnvelopeBuilder drone;
  EnvelopeSender sender;

 protected:
  // Declared last so that it is destroyed first: its thread is joined before the mutex, builder
  // and sender that Report uses go away.
  std::jthread link;
};

TEST_F(HudSystemTest, BracketsSettleOnTheDroneNearAndFarAndThePanelReadsWhatWasSent) {
  ASSERT_NO_FATAL_FAILURE(TakeOff());
  Send("battery_level: 0.76");
  struct Stop {
    const char* name;
    Vec3 place;
    int bracketPixels;
  };
  for (const Stop& stop : {Stop{"hud_5m", {0, 2.5F, 0}, 108}, Stop{"hud_50m", {20, 18.5F, 39}, 47},
                           Stop{"hud_500m", {-200, 120.5F, 440}, 28}}) {
    ASSERT_TRUE(Hover(stop.place));
    // The altitude appears once a report from the new place has come through; only then does the
    // time to settle start.
    ASSERT_TRUE(orvane.Run(fmt::format("expect {}\nwait 3", stop.place.y)));
    // Missing brackets count as 90° off, so they keep the wait going instead of passing.
    EXPECT_TRUE(PumpUntil([&] { return BracketErrorDeg(stop.bracketPixels, stop.name).value_or(90) < 0.5F; }))
        << stop.name;
  }
  // Read after the loop, so the heights are those of the last stop.
  EXPECT_THAT(orvane.Texts(), testing::IsSupersetOf({"120.5", "120.1", "272°", "21:05", "00:02:05"}));

  const Vec3 sight = site.ScenePoint(-200, 440, 120.5F) - site.head;
  // A point 0.25 to the side for each 1 ahead, about 14° off the line to the drone, where a gaze
  // opens the wing.
  const Vec3 wing = site.head + Engine::LookRotation(sight) * Vec3(0.25F, 0, 1);
  EXPECT_TRUE(orvane.Run(fmt::format("gaze {} {} {}\nexpect 76%\nexpect 60 %\nexpect 17", wing.x, wing.y, wing.z)));
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST_F(HudSystemTest, AlarmsAndALostLinkReachTheFeed) {
  ASSERT_NO_FATAL_FAILURE(TakeOff());
  ASSERT_TRUE(Hover({10, 20, 50}));
  Send("battery_level: 0.12");
  // The tag must reach the feed as plain characters, not be taken as markup.
  Send("system_status_message: 'Strong <b>wind' system_status_warning_level: WARNING");
  Send(
      "adsb_icao_code: '4601F2' adsb_warning_level: LEVEL_3 adsb_relative_direction: NORTH_EAST "
      "adsb_heading_deg: 271.4 adsb_distance: 1430");
  ASSERT_TRUE(
      orvane.Run("expect CAUTION! Drone battery low!\n"
                 "expect Strong <b>wind\n"
                 "expect Plane 0: High 1.4 km Dir: Northeast Head: 271°"));

  // The panel's heights, heading and recording time, its memory card's free share (which a look at the wing shows) and
  // whether the drone has a home are figures of the drone as it is now.
  const Vec3 sight = site.ScenePoint(10, 50, 20) - site.head;
  const Vec3 wing = site.head + Engine::LookRotation(sight) * Vec3(0.25F, 0, 1);
  const std::vector<std::string> figures{"20.0", "19.6", "272°", "00:02:05", "60 %"};
  ASSERT_TRUE(orvane.Run(fmt::format("expect 272°\ngaze {} {} {}\nexpect 60 %", wing.x, wing.y, wing.z)));
  EXPECT_THAT(orvane.Texts(), testing::IsSupersetOf(figures));
  const auto showsHomeSet = [this] {
    return std::ranges::any_of(orvane.Lines("places Payload wing"), [](const std::string& line) {
      return line.starts_with("icon (Home cell/Symbol/Home set)");
    });
  };
  EXPECT_TRUE(showsHomeSet());
  // Assigning an empty thread stops and joins the old one, so no report is sent after this line.
  link = {};
  ASSERT_TRUE(orvane.Run("expect CAUTION! Drone connection lost!\nexpect Connection lost!\nwait 1.2"));
  orvane.Screenshot("hud_alarms");
  const std::vector<std::string> whileLost = orvane.Texts();
  for (const std::string& figure : figures) EXPECT_THAT(whileLost, testing::Not(testing::Contains(figure)));
  EXPECT_FALSE(showsHomeSet());
  Connect();
  EXPECT_TRUE(
      orvane.Run("expect-no CAUTION! Drone connection lost!\nexpect-no Connection lost!\nexpect 272°\nexpect 60 %"));
  EXPECT_THAT(orvane.Texts(), testing::IsSupersetOf(figures));
  EXPECT_TRUE(showsHomeSet());
}

// Once the drone is lost, the heading sign on the small map points nowhere and the telemetry page tells no heading or
// height, until the drone reports again.
TEST_F(HudSystemTest, ALostDronesHeadingSignOnTheMapAndItsTelemetryPageTellNoHeading) {
  ASSERT_NO_FATAL_FAILURE(TakeOff());
  ASSERT_TRUE(Hover({10, 20, 50}));
  ASSERT_TRUE(orvane.Run("expect 272°\nclick Diagnostics\nclick Telemetry\nexpect Heading: 272.4"));
  // Joins the names of every sign found, so comparing with one name also fails when both signs or
  // neither are there.
  const auto headingSign = [this] {
    std::string shown;
    for (const std::string& line : orvane.Lines("places Drone marker")) {
      for (const char* part : {"Heading symbol/Icon)", "Heading symbol/No heading)"}) {
        if (line.find(part) != std::string::npos) shown += part;
      }
    }
    return shown;
  };
  const auto shows = [&](const std::string& sign) { return PumpUntil([&] { return headingSign() == sign; }); };
  ASSERT_TRUE(orvane.Run("head 0 1.7 0 0 50"));
  EXPECT_TRUE(shows("Heading symbol/Icon)"));
  link = {};
  ASSERT_TRUE(orvane.Run("expect Connection lost!"));
  EXPECT_TRUE(shows("Heading symbol/No heading)"));
  orvane.Screenshot("hud_lost_heading");
  EXPECT_TRUE(orvane.Run("expect Heading: -\nexpect Altitude AGL: -"));
  Connect();
  EXPECT_TRUE(orvane.Run("expect-no Connection lost!\nexpect Heading: 272.4"));
  EXPECT_TRUE(shows("Heading symbol/Icon)"));
}

TEST_F(HudSystemTest, BuildingNearTheDroneRaisesTheHazardWarning) {
  ASSERT_NO_FATAL_FAILURE(TakeOff());
  ASSERT_TRUE(orvane.Run("click Settings\nclick 50m\nclick Enable"));
  const auto showsDistance = [this] {
    // Matches a whole text with one decimal, such as 12.3m, and so not the 50m choice clicked
    // above.
    const std::regex distance(R"(\d+\.\dm)");
    return std::ranges::any_of(orvane.Texts(),
                               [&](const std::string& text) { return std::regex_match(text, distance); });
  };
  // Shows that the distance found later comes from moving the drone.
  EXPECT_FALSE(showsDistance());
  ASSERT_TRUE(Hover({-10, 40, 70}));
  EXPECT_TRUE(PumpUntil(showsDistance));
  ASSERT_TRUE(orvane.Run("wait 2"));
  orvane.Screenshot("hud_hazard");
}

}  // namespace
}  // namespace Corvendale::Testing
