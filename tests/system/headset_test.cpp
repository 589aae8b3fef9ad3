#include <csignal>

#include "core/tools/strings.h"
#include "tests/support/waiting.h"
#include "tests/system/support/virtual_desktop.h"

namespace Corvendale::Testing {
namespace {

using Engine::Bitmap;
using Engine::Pixel;
using testing::HasSubstr;
using testing::Not;

constexpr int kNoRuntimeStatus = 77;
// The runtime's window shows the two eyes side by side, in the desktop's top left corner.
constexpr int kEyeWidth = 320;
constexpr int kEyeHeight = 360;

struct Centre {
  double x = 0;
  double y = 0;
  int count = 0;
};

Centre CentreOf(const Bitmap& desktop, int eye, bool (*matches)(Pixel)) {
  Centre sum;
  for (int y = 0; y < kEyeHeight; ++y) {
    for (int x = 0; x < kEyeWidth; ++x) {
      if (matches(desktop.At(eye * kEyeWidth + x, y))) sum = {sum.x + x, sum.y + y, sum.count + 1};
    }
  }
  return {sum.x / sum.count, sum.y / sum.count, sum.count};
}

bool IsSky(Pixel p) { return p.b > 170 && p.b > p.r + 50; }
bool IsGrass(Pixel p) { return p.g > 90 && p.g > p.b + 30 && p.g > p.r + 15; }
bool IsPanel(Pixel p) { return p.r < 40 && p.g < 55 && p.b > 20 && p.b < 80; }
bool IsOrangeCube(Pixel p) { return p.r > 150 && p.r > p.g + 30 && p.b < 60; }

// A real OpenXR runtime with a simulated headset.
class HeadsetTest : public testing::Test {
 public:
  void SetUp() override {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "The sanitizer cannot start under the runtime's own loader";
#endif
    const auto isUp = [this] { return runtime.Output().ends_with("ready\n"); };
    ASSERT_TRUE(PumpUntil([&] { return isUp() || runtime.HasExited(); }, 150s));
    if (!isUp() && runtime.WaitForExit() == kNoRuntimeStatus) GTEST_SKIP() << "There is no OpenXR runtime";
    ASSERT_TRUE(isUp()) << runtime.Errors();
    const std::string output = runtime.Output();
    for (const std::string_view line : Split(output, '\n')) {
      const std::size_t equals = line.find('=');
      if (equals != std::string_view::npos) environment.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
  }

  void TearDown() override {
    runtime.CloseInput();
    runtime.WaitForExit();
  }

  Launch OnHeadset(std::string executable, std::string display) const {
    return {.environment = environment,
            .display = std::move(display),
            .executable = std::move(executable),
            .launcher = {script, "--client"}};
  }

  const std::string script = SourcePath("scripts/with-headset");
  VirtualDesktop desktop;
  ChildProcess runtime{{script, "sh", "-c", "env | grep -E '^(XR|XDG_RUNTIME|ORVANE_HEADSET)'; echo ready; exec cat"},
                       ProgramEnvironment(desktop.WindowLaunch().environment)};
  Environment environment;
};

TEST_F(HeadsetTest, BothEyesSeeTheSceneUprightUnmirroredAndWithParallax) {
  Program gallery(OnHeadset("orvane_gallery", "xr"));
  ASSERT_TRUE(gallery.Run("expect Nothing yet"));
  Bitmap shown;
  ASSERT_TRUE(PumpUntil(
      [&] {
        shown = desktop.Capture();
        return CentreOf(shown, 0, IsOrangeCube).count > 0 && CentreOf(shown, 1, IsOrangeCube).count > 0;
      },
      120s));

  for (const int eye : {0, 1}) {
    EXPECT_LT(CentreOf(shown, eye, IsSky).y, CentreOf(shown, eye, IsGrass).y) << eye;
    EXPECT_LT(CentreOf(shown, eye, IsPanel).x, CentreOf(shown, eye, IsOrangeCube).x) << eye;
  }
  // The left eye sees what is near further to the right than the right eye does, and what is far almost alike. The
  // panels stand about a metre away, the cube eleven, where the parallax is a pixel or two: too little to judge alone
  // against the simulated head's wobble. So the panels' is judged, and the difference between theirs and the cube's,
  // on the median of several captures.
  std::vector<double> near;
  std::vector<double> nearerThanFar;
  for (int capture = 0; capture < 7; ++capture) {
    const Bitmap picture = desktop.Capture();
    const auto parallax = [&picture](bool (*matches)(Pixel)) {
      return CentreOf(picture, 0, matches).x - CentreOf(picture, 1, matches).x;
    };
    near.push_back(parallax(IsPanel));
    nearerThanFar.push_back(parallax(IsPanel) - parallax(IsOrangeCube));
    std::this_thread::sleep_for(50ms);
  }
  const auto median = [](std::vector<double> values) {
    std::ranges::nth_element(values, values.begin() + values.size() / 2);
    return values[values.size() / 2];
  };
  // Seen: about 15 and 13 pixels.
  EXPECT_GT(median(near), 8);
  EXPECT_GT(median(nearerThanFar), 6);

  // The runtime shows the colours that were drawn, not an encoding of them.
  const Bitmap drawn = gallery.Screenshot("headset");
  const Pixel zenith = drawn.At(drawn.width / 2, drawn.height / 20);
  EXPECT_THAT(shown.At(kEyeWidth / 2, kEyeHeight / 20), IsColor(zenith.r << 16U | zenith.g << 8U | zenith.b, 20));
  EXPECT_EQ(gallery.Quit(), 0);
}

TEST_F(HeadsetTest, ProgramTakesTheHeadsetByItselfRunsTheDemoAndQuitsInOrderWhenTheRuntimeStops) {
  Program orvane(OnHeadset("orvane", "auto"));
  ASSERT_TRUE(orvane.WaitForLog("The session is focused")) << orvane.Process().Errors();
  ASSERT_TRUE(orvane.Run(
      "click Accept\nclick Demo\nexpect Transmitter connected successfully\nclick Play\nexpect-no No video\nwait 3"));
  ASSERT_TRUE(orvane.Run("expect Stop"));

  kill(std::stoi(environment.at("ORVANE_HEADSET_PID")), SIGTERM);

  EXPECT_EQ(orvane.Process().WaitForExit(), 0);
  EXPECT_THAT(orvane.Log(), HasSubstr("Closing down logging..."));
  EXPECT_THAT(orvane.Log(), Not(HasSubstr("[E]")));
  // The engine's log, on standard error.
  EXPECT_THAT(orvane.Process().Errors(), HasSubstr("QuestEyeGazeDataProvider: Enabling\n"));
  EXPECT_THAT(orvane.Process().Errors(), HasSubstr("QuestEyeGazeDataProvider: Disabling\n"));
}

TEST(NoHeadsetTest, AskingForOneGivesOneClearError) {
  Program orvane({.environment = {{"XR_RUNTIME_JSON", "/nonexistent"}}, .display = "xr"});
  EXPECT_EQ(orvane.Process().WaitForExit(), 1);
  EXPECT_EQ(orvane.Process().Errors(), "orvane: No headset is available: there is no OpenXR runtime\n");
}

}  // namespace
}  // namespace Corvendale::Testing
