#include <fmt/format.h>

#include "tests/system/support/program.h"

namespace Corvendale::Testing {
namespace {

using testing::IsEmpty;

constexpr const char* kInDemo = R"({"IsEulaAccepted": true, "AutoSelectActivity": "Demo"})";
constexpr const char* kInFlight = R"({"IsEulaAccepted": true, "AutoSelectActivity": "Flight"})";
// Where the head looks.
constexpr const char* kAhead = "head 0 1.7 0 0 0\nwait 0.5";
constexpr const char* kAtTheBelt = "head 0 1.7 0 0 50\nwait 0.8";
constexpr const char* kAtTheTable = "head 0 1.7 0 0 40\nwait 0.8";
// Where the last click left it.
constexpr const char* kStill = "wait 0.3";

// A state of the program: the lines that reach it from the one before, and where the head then looks.
struct State {
  const char* name;
  const char* lines;
  const char* look = kAhead;
};

// The program at each size a pilot's display may have.
class Overlaps : public testing::TestWithParam<const char*> {
 protected:
  Launch At(const char* settings) const { return {.settings = settings, .size = GetParam()}; }

  // Expects nothing to lie over anything else in any of the states. Each is kept as a screenshot named after the walk,
  // the state and the size.
  void Walk(Program& orvane, std::string_view walk, std::initializer_list<State> states) const {
    for (const State& state : states) {
      ASSERT_TRUE(orvane.Run(state.lines)) << state.name;
      ASSERT_TRUE(orvane.Run(state.look)) << state.name;
      const std::string name = fmt::format("overlaps_{}_{}_{}", walk, state.name, GetParam());
      orvane.Screenshot(name);
      std::vector<std::string> overlaps = orvane.Lines("overlaps");
      std::erase_if(overlaps, [](const std::string& line) { return line.find(" overlaps ") == std::string::npos; });
      EXPECT_THAT(overlaps, IsEmpty()) << name;
    }
  }
};

TEST_P(Overlaps, StartUp) {
  Program orvane(At(""));
  Walk(orvane, "start",
       {
           {"licence", "expect End-user licence agreement\nwait 0.5"},
           {"activities", "click Accept\nexpect Demo", kStill},
           {"authorization", "click Authorization\nexpect The device is authorized", kStill},
           {"activities_ahead", "click Activities\nexpect Demo\nwait 1"},
       });
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST_P(Overlaps, Demo) {
  Program orvane(At(kInDemo));
  Walk(orvane, "demo",
       {
           {"room", "expect-no Set Drone Position\nwait 1"},
           {"playing", "click Play\nexpect Stop\nwait 3"},
           {"belt", "wait 0", kAtTheBelt},
           {"flat_big_map", "click Big Map\nexpect-no Loading map\nwait 2", kAtTheTable},
           {"sky_view", "click Big Map\nclick Sky View\nexpect Exit Sky View\nwait 2"},
       });
  EXPECT_EQ(orvane.Quit(), 0);
}

// Not yet clear: on the big 3D map the belt's modes row stands behind the small map and the feed covers the map's
// compass letters, and in the EFPV view the feed covers the mission's world markers.
TEST_P(Overlaps, DISABLED_DemoGlobeAndEfpv) {
  Program orvane(At(kInDemo));
  Walk(orvane, "demo",
       {
           {"globe_big_map",
            "expect-no Set Drone Position\nclick Play\nclick Big Map\nclick Map Settings\nclick Source 2\n"
            "click Map Settings\nwait 3",
            kAtTheTable},
           {"efpv_view", "click Big Map\nclick EFPV View\nexpect Exit EFPV\nwait 2"},
       });
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST_P(Overlaps, FlightBeforeCalibration) {
  Program orvane(At(kInFlight));
  Walk(orvane, "flight",
       {
           {"calibrating", "expect set the drone's position\nwait 1"},
           {"calibrating_belt", "wait 0", kAtTheBelt},
       });
  EXPECT_EQ(orvane.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Overlaps, testing::Values("1280x720", "1600x900"));

}  // namespace
}  // namespace Corvendale::Testing
