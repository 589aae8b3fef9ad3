#include "tests/support/web/web_server.h"
#include "tests/system/support/backend_fixture.h"
#include "tests/system/support/calibration.h"
#include "tests/system/support/program.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kInDemo = R"({"IsEulaAccepted": true, "AutoSelectActivity": "Demo"})";
constexpr std::string_view kNoMap = "No 3D map available here";

// The share of pixels that differ between two pictures of one size.
double Changed(const Engine::Bitmap& a, const Engine::Bitmap& b) {
  constexpr int kTolerance = 24;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const Engine::Pixel p = a.pixels[i];
    const Engine::Pixel q = b.pixels[i];
    changed += std::max({abs(p.r - q.r), abs(p.g - q.g), abs(p.b - q.b)}) > kTolerance ? 1 : 0;
  }
  return static_cast<double>(changed) / static_cast<double>(a.pixels.size());
}

TEST(GlobeMapsSystem, TheBigMapShowsTheTownInThreeDAndSaysSoWhenAStreamedTilesetIsDamaged) {
  WebServer tiles;
  tiles.Serve("/set/tileset.json", R"({"asset": {"version": "1.0"}, "root": {"boundingVolume": )");
  Program orvane({.environment = {{"ORVANE_TILESET_URL", tiles.Url("/set/tileset.json")}}, .settings = kInDemo});
  // The big map lies in front of and below the head.
  ASSERT_TRUE(orvane.Run("click Map Settings\nclick Big Map\nclick Source 2\nclick Map Settings"));
  ASSERT_TRUE(orvane.Run(fmt::format("expect {}\nhead 0 3.2 1.7 0 89\nwait 1", kNoMap)));
  const Engine::Bitmap damaged = orvane.Screenshot("globe_maps_damaged");

  ASSERT_TRUE(orvane.Run("head 0 1.7 0 0 0\nclick Map Settings\nclick Source 3\nclick Map Settings"));
  ASSERT_TRUE(orvane.Run(fmt::format("expect-no {}\nexpect-no Loading map\nhead 0 3.2 1.7 0 89", kNoMap)));
  // The town's tiles stream in as fast as the machine decodes them.
  double changed = 0;
  for (const Instant giveUp = Clock::Now() + 120s; changed <= 0.2 && Clock::Now() < giveUp;) {
    ASSERT_TRUE(orvane.Run("wait 0.5"));
    changed = Changed(damaged, orvane.Screenshot());
  }
  orvane.Screenshot("globe_maps_town");
  EXPECT_GT(changed, 0.2) << "the town did not replace the notice";
  ASSERT_TRUE(orvane.Run(fmt::format("expect-no {}", kNoMap)));

  EXPECT_EQ(orvane.Quit(), 0);
  EXPECT_THAT(orvane.Log(), HasSubstr("[W] [Tileset] Skipping tiles: "));
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("] [E] [")));
}

using RemoteDronesTest = BackendFixture;

// Only one program can have the telemetry port: the observer has none of its own.
TEST_F(RemoteDronesTest, ADroneThatAnotherProgramReportsAppearsOnTheBigMap) {
  const TemporaryFolder otherData;
  LogIn(data.Path());
  LogIn(otherData.Path());
  const Site site{.location = {60.2250, 25.1300}};
  Program pilot(InFlight(Online()));
  EnvelopeBuilder drone;
  EnvelopeSender relay;
  ASSERT_TRUE(Calibrate(pilot, drone, site));
  Program observer({.environment = Online().environment, .settings = kInDemo, .dataFolder = otherData.Path()});
  ASSERT_TRUE(observer.Run("click Map Settings\nclick Big Map\nclick Source 3\nclick Map Settings"));
  const Location place = site.LocationAt(30, 40);
  for (int report = 0; report < 5; ++report) {
    relay.Send(drone.Values(
        fmt::format("entity_type: UAV location {{ latitude: {} longitude: {} }}", place.Latitude, place.Longitude)));
    ASSERT_TRUE(pilot.Run("wait 0.2"));
  }
  ASSERT_TRUE(observer.Run("expect Remote drone"));
  EXPECT_EQ(observer.Quit(), 0);
  EXPECT_EQ(pilot.Quit(), 0);
}

}  // namespace
}  // namespace Corvendale::Testing
