#include <regex>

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

constexpr int kTolerance = 24;

bool Differ(const Engine::Pixel& p, const Engine::Pixel& q) {
  return std::max({abs(p.r - q.r), abs(p.g - q.g), abs(p.b - q.b)}) > kTolerance;
}

// A rectangle of a picture, in pixels from the top left, its right and bottom edges left out.
struct Area {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Pixels() const { return std::max(right - left, 0) * std::max(bottom - top, 0); }
};

// Where the notice's plate lies within the view.
Area NoticeArea(Program& orvane, const Engine::Bitmap& view) {
  static const std::regex kPlate(R"(panel \(Surround/Empty map/Plate\) at (-?\d+) (-?\d+) (-?\d+) (-?\d+) .*)");
  for (const std::string& line : orvane.Lines("places Empty map")) {
    std::smatch match;
    if (!std::regex_match(line, match, kPlate)) continue;
    // `places` counts from the bottom left.
    return {.left = std::clamp(std::stoi(match[1]), 0, view.width),
            .top = std::clamp(view.height - std::stoi(match[4]), 0, view.height),
            .right = std::clamp(std::stoi(match[3]), 0, view.width),
            .bottom = std::clamp(view.height - std::stoi(match[2]), 0, view.height)};
  }
  return {};
}

// The share of the area's pixels that differ between two pictures of one size.
double Changed(const Engine::Bitmap& a, const Engine::Bitmap& b, const Area& area) {
  int changed = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) changed += Differ(a.At(x, y), b.At(x, y)) ? 1 : 0;
  }
  return static_cast<double>(changed) / area.Pixels();
}

// The share of the area's pixels that differ from the one to their right: a blurred, coarse picture has few.
double Detail(const Engine::Bitmap& picture, const Area& area) {
  int edges = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x + 1 < area.right; ++x) edges += Differ(picture.At(x, y), picture.At(x + 1, y)) ? 1 : 0;
  }
  return static_cast<double>(edges) / area.Pixels();
}

TEST(GlobeMapsSystem, TheBigMapShowsTheTownInThreeDAndSaysSoWhenAStreamedTilesetIsDamaged) {
  WebServer tiles;
  tiles.Serve("/set/tileset.json", R"({"asset": {"version": "1.0"}, "root": {"boundingVolume": )");
  Program orvane({.environment = {{"ORVANE_TILESET_URL", tiles.Url("/set/tileset.json")}}, .settings = kInDemo});
  // The big map lies in front of and below the head.
  ASSERT_TRUE(orvane.Run("click Map Settings\nclick Big Map\nclick Source 2\nclick Map Settings"));
  ASSERT_TRUE(orvane.Run(fmt::format("expect {}\nhead 0 3.2 1.7 0 89\nwait 1", kNoMap)));
  const Engine::Bitmap damaged = orvane.Screenshot("globe_maps_damaged");
  // The map stays where it was opened. The belt, which holds still once the head comes over its middle, stands
  // wherever it was when that happened, so it is left out of the comparison.
  const Area map = NoticeArea(orvane, damaged);
  ASSERT_GT(map.Pixels(), damaged.width * damaged.height / 10) << "the notice is not in view";

  ASSERT_TRUE(orvane.Run("head 0 1.7 0 0 0\nclick Map Settings\nclick Source 3\nclick Map Settings"));
  ASSERT_TRUE(orvane.Run(fmt::format("expect-no {}\nexpect-no Loading map\nhead 0 3.2 1.7 0 89", kNoMap)));
  // The town's tiles stream in as fast as the machine decodes them, the coarsest first. In full detail about an eighth
  // of its pixels stand out from the one beside them, and fewer while coarser tiles still show.
  constexpr double kReplaced = 0.9;
  constexpr double kFullDetail = 0.1;
  double changed = 0;
  double detail = 0;
  for (const Instant giveUp = Clock::Now() + 120s;
       (changed <= kReplaced || detail <= kFullDetail) && Clock::Now() < giveUp;) {
    ASSERT_TRUE(orvane.Run("wait 0.5"));
    const Engine::Bitmap town = orvane.Screenshot();
    changed = Changed(damaged, town, map);
    detail = Detail(town, map);
  }
  orvane.Screenshot("globe_maps_town");
  EXPECT_GT(changed, kReplaced) << "the town did not replace the notice";
  EXPECT_GT(detail, kFullDetail) << "the town stayed coarse";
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
