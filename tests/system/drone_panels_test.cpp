#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "tests/system/support/calibration.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using Engine::Vec2;

// A rectangle on the view, in pixels from the bottom left, as `places` prints it, and which of the objects named as
// asked it stands under.
struct Place {
  std::string what;
  Vec2 min{};
  Vec2 max{};
  int under = 0;

  Vec2 Middle() const { return (min + max) / 2.0F; }
  bool Meets(const Place& other) const {
    return min.x < other.max.x && other.min.x < max.x && min.y < other.max.y && other.min.y < max.y;
  }
};

std::vector<Place> Places(Program& orvane, std::string_view under) {
  static const std::regex kLine(R"((.*) at (-?\d+) (-?\d+) (-?\d+) (-?\d+) in (\d+)$)");
  std::vector<Place> places;
  for (const std::string& line : orvane.Lines(fmt::format("places {}", under))) {
    std::smatch match;
    if (!std::regex_match(line, match, kLine)) continue;
    places.push_back({match[1],
                      {std::stof(match[2]), std::stof(match[3])},
                      {std::stof(match[4]), std::stof(match[5])},
                      std::stoi(match[6])});
  }
  return places;
}

// The backings of the drones' wings of one side in view, each with the number of its drone in the order they came
// in.
std::vector<Place> Wings(Program& orvane, std::string_view wing) {
  std::vector<Place> backings;
  for (Place& place : Places(orvane, wing)) {
    if (place.what.starts_with("panel (") && place.what.ends_with(fmt::format("{})", wing))) {
      backings.push_back(std::move(place));
    }
  }
  return backings;
}

// How many drones' panels show in view, by a wing or both. At 1280x720 the three panels do not all find room in view:
// the one on the left stands at the view's left edge with its payload wing in view and its flight wing beyond the edge,
// as far beyond it as a pixel or two may take it, so that a few pixels of that wing show or none do.
std::size_t PanelsInView(Program& orvane) {
  std::set<int> drones;
  for (const std::string_view wing : {"Flight wing", "Payload wing"}) {
    for (const Place& place : Wings(orvane, wing)) drones.insert(place.under);
  }
  return drones.size();
}

// Calibrated on the first of three relayed drones, which stand apart before the user, all in the new marker system.
class SeveralDrones : public testing::Test {
 protected:
  struct Flying {
    EnvelopeBuilder* builder;
    Vec2 place;  // east and north of the site, metres
    std::string vehicle;
    float above = 0;  // metres over the others
  };

  void SetUp() override {
    Launch launch = InFlight({.settings = R"({"ExperimentalNewMarkerSystemUsed": true})"});
    launch.size = "1280x720";
    orvane.emplace(launch);
    ASSERT_TRUE(Calibrate(*orvane, first, site));
  }

  // Each drone says what it is and where it stands, this high, as a relay does, and that its home is where the first
  // took off.
  void Report(float height) {
    const Location home = site.LocationAt(0, 0);
    for (const Flying& flying : drones) {
      const Location at = site.LocationAt(flying.place.x, flying.place.y);
      sender.Send(flying.builder->Vehicle(flying.vehicle));
      sender.Send(flying.builder->Telemetry(
          "latitude: {} longitude: {} altitude_agl: {} is_armed: true is_flying: true velocity_x: 1 home_latitude: {} "
          "home_longitude: {}",
          at.Latitude, at.Longitude, height + flying.above, home.Latitude, home.Longitude));
    }
  }

  // The first takes off where it stood, which keeps the origin there; then the others join it on the ground, and the
  // user looks at them.
  [[nodiscard]] testing::AssertionResult Gather() {
    if (auto settled = Settle(0); !settled) return settled;
    drones.front().place = {0, 40};
    drones.insert(drones.end(), {{&second, {-12, 45}, "name: 'Second'"}, {&third, {10, 50}, "name: 'Third'"}});
    if (auto settled = Settle(0); !settled) return settled;
    return orvane->Run("head 0 1.7 0 0 6\nwait 1");
  }

  // What `over` finds once the drones, hovering this high, and their panels have come to rest: it looks again, as they
  // keep reporting, until it finds nothing or has looked for some ten seconds.
  std::vector<std::string> Settled(float height, const std::function<std::vector<std::string>()>& over) {
    std::vector<std::string> found = over();
    for (int round = 0; round < 30 && !found.empty(); ++round) {
      Report(height);
      if (!orvane->Run("wait 0.3")) break;
      found = over();
    }
    return found;
  }

  // That `over` finds nothing once the drones hover low, and again once they hover high, each kept as a screenshot.
  void ExpectNoneLowOrHigh(std::string_view screenshot, const std::function<std::vector<std::string>()>& over) {
    for (const float height : {4.0F, 16.0F}) {
      ASSERT_TRUE(Settle(height));
      const std::vector<std::string> found = Settled(height, over);
      orvane->Screenshot(fmt::format("{}_{:.0f}", screenshot, height));
      EXPECT_THAT(found, testing::IsEmpty()) << height << " m up";
    }
  }

  [[nodiscard]] testing::AssertionResult Settle(float height) {
    for (int round = 0; round < 10; ++round) {
      Report(height);
      if (auto ran = orvane->Run("wait 0.3"); !ran) return ran;
    }
    return testing::AssertionSuccess();
  }

  const Site site;
  std::optional<Program> orvane;
  EnvelopeSender sender;
  EnvelopeBuilder first;
  EnvelopeBuilder second{Uuid{0xD0, 0x2}};
  EnvelopeBuilder third{Uuid{0xD0, 0x3}};
  std::vector<Flying> drones{{&first, {0, 0}, ""}};
};

// Looks a tenth of a second apart, as the drones keep reporting, until no wing has moved by more than a pixel or two
// since the look before, for some five seconds at most: the panels glide to their places after the head turns.
[[nodiscard]] testing::AssertionResult Rested(Program& orvane, const std::function<void()>& report) {
  std::vector<Place> before;
  for (int look = 0; look < 50; ++look) {
    report();
    if (auto ran = orvane.Run("wait 0.1"); !ran) return ran;
    std::vector<Place> now = Wings(orvane, "Flight wing");
    std::ranges::move(Wings(orvane, "Payload wing"), std::back_inserter(now));
    const bool still =
        now.size() == before.size() && std::ranges::equal(now, before, [](const Place& a, const Place& b) {
          return a.what == b.what && a.under == b.under && glm::distance(a.Middle(), b.Middle()) <= 2;
        });
    if (still) return testing::AssertionSuccess();
    before = std::move(now);
  }
  return testing::AssertionFailure() << "the panels did not come to rest";
}

// How the panels of three drones that take off together move as they climb, between looks a tenth of a second apart.
struct Climbed {
  int jumps = 0;      // wings that moved further than a climb moves them, or leapt into the view or out of it
  float largest = 0;  // the largest move of a wing between two looks it is seen at, in pixels
};

// Three drones take off together. Their panels rise with them, each beside its drone or moved aside clear of the
// others: between two looks a tenth of a second apart, a panel moves by about as much as its drone climbs, or glides
// aside by a few pixels. Looks that lie further apart, as a screenshot or a busy machine holds the next one up, may
// find it moved by as much for each tenth of a second between them.
Climbed Climb(Program& orvane, const std::function<void(float)>& report) {
  // Up at 4 m/s, which moves a drone 45 m away by some 6 pixels in a tenth of a second.
  constexpr float kClimb = 0.4F;  // metres a tenth of a second
  // A wing that moves further between two looks, in a tenth of a second, has leapt.
  constexpr float kJump = 20;
  constexpr double kLookSeconds = 0.1;
  const Vec2 kView{1280, 720};
  // Each look maps a wing, by its drone and side, to where it stands in view.
  std::vector<std::map<std::pair<int, int>, Place>> looks;
  std::vector<std::chrono::steady_clock::time_point> lookedAt;
  for (int step = 1; step <= 40; ++step) {
    report(kClimb * static_cast<float>(step));
    if (!orvane.Run("wait 0.1")) return {.jumps = -1};
    std::map<std::pair<int, int>, Place>& look = looks.emplace_back();
    for (const int side : {0, 1}) {
      for (Place& wing : Wings(orvane, side == 0 ? "Flight wing" : "Payload wing")) {
        look.emplace(std::pair(wing.under, side), std::move(wing));
      }
    }
    lookedAt.push_back(std::chrono::steady_clock::now());
    if (step % 10 == 0) orvane.Screenshot(fmt::format("drone_panels_take_off_{}", step / 10));
  }
  Climbed climbed;
  const auto leapt = [&](std::size_t look, const std::pair<int, int>& key, const std::string& how) {
    ++climbed.jumps;
    std::printf("look %zu: drone %d's %s wing %s\n", look, key.first, key.second == 0 ? "left" : "right", how.c_str());
  };
  const auto atTheEdge = [&kView](const Place& wing) {
    return wing.min.x <= 0 || wing.max.x >= kView.x || wing.min.y <= 0 || wing.max.y >= kView.y;
  };
  // Where each wing was last seen, and at which look.
  std::map<std::pair<int, int>, std::pair<Place, std::size_t>> seen;
  for (const auto& [key, wing] : looks.front()) seen.emplace(key, std::pair(wing, 0));
  for (std::size_t i = 1; i < looks.size(); ++i) {
    for (const auto& [key, from] : looks[i - 1]) {
      // Gone from the view: it may only slip out past the edge it stood at.
      if (!looks[i].contains(key) && !atTheEdge(from)) {
        leapt(i, key, fmt::format("at {:.0f},{:.0f} left the view", from.Middle().x, from.Middle().y));
      }
    }
    for (const auto& [key, to] : looks[i]) {
      const auto last = seen.find(key);
      if (last == seen.end()) {
        if (!atTheEdge(to)) {
          leapt(i, key, fmt::format("came into the view at {:.0f},{:.0f}", to.Middle().x, to.Middle().y));
        }
      } else {
        // One back in view after some looks out of it may have moved as far as a climb moves it in those looks.
        const Place& from = last->second.first;
        const std::size_t looksApart = i - last->second.second;
        const double tenths =
            std::chrono::duration<double>(lookedAt[i] - lookedAt[last->second.second]).count() / kLookSeconds;
        const float moved = glm::distance(to.Middle(), from.Middle());
        climbed.largest = std::max(climbed.largest, moved);
        if (moved > kJump * static_cast<float>(std::max(static_cast<double>(looksApart), tenths))) {
          leapt(i, key,
                fmt::format("{:.0f},{:.0f} -> {:.0f},{:.0f} in {:.2f} s{}", from.Middle().x, from.Middle().y,
                            to.Middle().x, to.Middle().y, tenths * kLookSeconds,
                            looksApart > 1 ? fmt::format(" over {} looks", looksApart) : ""));
        }
      }
      seen.insert_or_assign(key, std::pair(to, i));
    }
  }
  std::printf("largest move between looks: %.0f px, jumps: %d\n", climbed.largest, climbed.jumps);
  return climbed;
}

// A panel that finds no room in view, at the view's edge, stays on the side of the view it stood on as its drone
// climbs, under a column of the HUD that fades as it may in view, rather than leap across the view to the other edge.
TEST_F(SeveralDrones, PanelsRiseWithTheirDronesWithoutLeapingAcrossTheView) {
  ASSERT_TRUE(Gather());
  ASSERT_EQ(PanelsInView(*orvane), 3U);
  const Climbed climbed = Climb(*orvane, [this](float height) { Report(height); });
  ASSERT_GE(climbed.jumps, 0);
  EXPECT_LT(climbed.largest, 1280 / 2) << climbed.jumps << " jumps";
  EXPECT_EQ(orvane->Quit(), 0);
}

// Nor does any leap into the view or out of it, or from place to place within it, once the panels have come to rest
// after the turn of the head to them: every climb moves each wing by some 9 px at most between looks. The panel below
// the drone in the middle stands square under it, and its line may end at either wing: as the drones climb, the line to
// one of them comes onto the next drone's brackets, and the line ends at the other rather than the panel leap aside.
TEST_F(SeveralDrones, PanelsRiseWithTheirDronesWithoutJumping) {
  ASSERT_TRUE(Gather());
  ASSERT_TRUE(Rested(*orvane, [this] { Report(0); }));
  orvane->Screenshot("drone_panels_on_the_ground");
  ASSERT_EQ(PanelsInView(*orvane), 3U);
  const Climbed climbed = Climb(*orvane, [this](float height) { Report(height); });
  EXPECT_EQ(climbed.jumps, 0) << "largest move between looks: " << climbed.largest << " px";
  ASSERT_TRUE(Settle(16));
  orvane->Screenshot("drone_panels_up");
  EXPECT_EQ(orvane->Quit(), 0);
}

// What `overlaps` finds over a drone's brackets, badge, distance or height line; with `leaders`, also what it finds of
// a moved panel's line to its drone or to its marker.
std::vector<std::string> OverDrones(Program& orvane, bool leaders = true) {
  std::vector<std::string> found;
  for (std::string& line : orvane.Lines("overlaps")) {
    if (line.find(" overlaps ") == std::string::npos) continue;
    for (const std::string_view part : {"/Brackets)", "Badge", "Distance", "Line up", "Leader"}) {
      if (part == "Leader" && !leaders) break;
      if (line.find(part) != std::string::npos) {
        found.push_back(std::move(line));
        break;
      }
    }
  }
  return found;
}

// Drones that fly close together, as seen, each keep the others in sight: no panel lies over another drone's brackets,
// its badge, its distance over the ground or the height line between.
TEST_F(SeveralDrones, NoDroneHidesBehindAnothersPanel) {
  ASSERT_TRUE(Gather());
  ASSERT_TRUE(Settle(4));
  const std::vector<std::string> over = Settled(4, [this] { return OverDrones(*orvane, false); });
  orvane->Screenshot("drone_panels_apart");
  EXPECT_THAT(over, testing::IsEmpty());
  EXPECT_EQ(orvane->Quit(), 0);
}

// What `overlaps` finds of one drone's wing over another's.
std::vector<std::string> WingsMeeting(Program& orvane) {
  std::vector<std::string> found;
  for (std::string& line : orvane.Lines("overlaps")) {
    const std::size_t over = line.find(" overlaps ");
    if (over == std::string::npos) continue;
    const std::string_view a = std::string_view(line).substr(0, over);
    const std::string_view b = std::string_view(line).substr(over);
    if (a.ends_with(" wing)") && b.ends_with(" wing)")) found.push_back(std::move(line));
  }
  return found;
}

// With the head tilted down, the panels that find no room beside the others stand far aside, at the view's edge and
// beyond it: none of them, low or high, lies over another panel where either is in view.
TEST_F(SeveralDrones, NoPanelAsideLiesOverAnotherWithTheHeadTiltedDown) {
  ASSERT_TRUE(Gather());
  ASSERT_TRUE(Settle(4));
  ASSERT_TRUE(orvane->Run("head 0 1.7 0 0 12\nwait 1"));
  ExpectNoneLowOrHigh("drone_panels_tilted", [this] { return WingsMeeting(*orvane); });
  EXPECT_EQ(orvane->Quit(), 0);
}

// Glancing down to the small map, where the three drones stand close together: each distance there that would lie over
// another's is left out, and the first drone's shows.
TEST_F(SeveralDrones, TheirDistancesOnTheSmallMapDoNotLieOverOneAnother) {
  ASSERT_TRUE(Gather());
  ASSERT_TRUE(orvane->Run("head 0 1.7 0 0 14\nwait 1"));
  const std::vector<std::string> over = Settled(4, [this] { return OverDrones(*orvane, false); });
  orvane->Screenshot("drone_panels_small_map");
  EXPECT_THAT(over, testing::IsEmpty());
  const std::vector<std::string> distances = orvane->Lines("places Front map");
  EXPECT_EQ(std::ranges::count_if(
                distances, [](const std::string& line) { return line.find("(Distance/Row/Label)") != line.npos; }),
            1);
  EXPECT_EQ(orvane->Quit(), 0);
}

// Nor does the line from each moved panel to its drone cross another panel, another drone's brackets, badge, distance
// or height line, or another panel's line, low or high, where the view is too full for every panel to stand beside its
// drone.
TEST_F(SeveralDrones, NoMovedPanelsLineCrossesAPanel) {
  ASSERT_TRUE(Gather());
  ExpectNoneLowOrHigh("drone_panels_lines", [this] { return OverDrones(*orvane); });
  EXPECT_EQ(orvane->Quit(), 0);
}

// Nor where the drone on the left flies higher than the others, and its height line stands tall between the middle
// drone and the place that the middle drone's panel finds on the left after a glance down: a line across it would seem
// to end at the drone on the left.
TEST_F(SeveralDrones, NoMovedPanelsLineCrossesAHigherDronesHeightLine) {
  ASSERT_TRUE(Gather());
  drones[1].above = 12;
  ASSERT_TRUE(Settle(4));
  // A glance down and back.
  ASSERT_TRUE(orvane->Run("head 0 1.7 0 10 12\nwait 1\nhead 0 1.7 0 0 6\nwait 1"));
  const std::vector<std::string> over = Settled(4, [this] { return OverDrones(*orvane); });
  orvane->Screenshot("drone_panels_lines_left_high");
  EXPECT_THAT(over, testing::IsEmpty());
  EXPECT_EQ(orvane->Quit(), 0);
}

// A marker dropped where one of the drones is, and looked at from their left, with the drones on the right of the view:
// the marker's information, which the user has asked to see, stands whole in view, however the drones' panels and
// marks crowd the place by its pin; it keeps clear of the drones' distances over the ground, and of all else that marks
// them, and its line to the marker crosses no other drone's brackets. The marker drops where the drone last heard of
// stands: the one in the middle, on the left or on the right as seen.
class AMarkersInformation : public SeveralDrones, public testing::WithParamInterface<std::size_t> {};

TEST_P(AMarkersInformation, StandsWholeInViewAndLeavesTheDronesInSight) {
  ASSERT_TRUE(Gather());
  ASSERT_TRUE(Settle(4));
  const std::vector<Flying> all = drones;
  drones = {all.at(GetParam())};
  Report(4);
  drones = all;
  ASSERT_TRUE(
      orvane->Run("wait 0.3\nclick Markers\nclick Marker Settings\nclick Drop Marker\nexpect Distance:\nwait 0.5"));
  ASSERT_TRUE(orvane->Run("head 0 1.7 0 -28 7\nwait 1.5"));
  const std::vector<std::string> over = Settled(4, [this] { return OverDrones(*orvane); });
  orvane->Screenshot(fmt::format("drone_panels_marker_{}", GetParam()));
  EXPECT_THAT(over, testing::IsEmpty());
  // The backing of the one in the world, as distinct from the one on the small map.
  std::vector<Place> information;
  std::ranges::copy_if(Places(*orvane, "World marker"), std::back_inserter(information), [](const Place& place) {
    return place.what.starts_with("panel (") && place.what.ends_with("Clear of the HUD/Row)");
  });
  ASSERT_EQ(information.size(), 1U) << "the information is out of view";
  EXPECT_GE(information.front().min.x, 0);
  EXPECT_GE(information.front().min.y, 0);
  EXPECT_LE(information.front().max.x, 1280);
  EXPECT_LE(information.front().max.y, 720);
  // It was dropped at that drone, whose report came in last, some ten metres or more from the others.
  const auto longitude = [this]() -> std::optional<double> {
    for (const Place& place : Places(*orvane, "World marker")) {
      const std::size_t at = place.what.find("Lon: ");
      if (place.what.starts_with("text ") && at != std::string::npos) return std::stod(place.what.substr(at + 5));
    }
    return std::nullopt;
  };
  const auto dropped = longitude();
  ASSERT_TRUE(dropped.has_value()) << "the information shows no longitude";
  EXPECT_NEAR(*dropped, site.LocationAt(all.at(GetParam()).place.x, all.at(GetParam()).place.y).Longitude, 5e-5);
  EXPECT_EQ(orvane->Quit(), 0);
}

// The drones in the order they came in, as they stand in view.
constexpr std::array<const char*, 3> kAsSeen{"InTheMiddle", "OnTheLeft", "OnTheRight"};
INSTANTIATE_TEST_SUITE_P(Drones, AMarkersInformation, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<std::size_t>& info) { return kAsSeen.at(info.param); });

}  // namespace
}  // namespace Corvendale::Testing
