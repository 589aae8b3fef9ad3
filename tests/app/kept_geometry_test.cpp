#include <gtest/gtest.h>

#include "core/settings/user_data.h"
#include "engine/input/simulator.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderers.h"
#include "hud/indicator/drone_indicator.h"
#include "services/events/demo_events.h"
#include "services/services.h"
#include "tests/app/support/busy_skies.h"
#include "tests/engine/support/pixels.h"

namespace Corvendale::Testing {
namespace {

using Engine::DrawList;

// Pixels that may differ, of the 921600, by more than anti-aliasing may: a line keeps its quads while the viewer moves
// less than a small part of a pixel, which may tip a pixel or two over the edge; one stale label changes hundreds.
constexpr int kMostDiffering = 8;
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 5;

// What the renderers keep from frame to frame draws what they would make anew. Each round runs frames with what was
// kept; the scene is then drawn once more as it stands with everything made anew and every group walked whole, and the
// two pictures must match.
// The frames between let things change and move while they are kept.
class KeptGeometry : public testing::Test {
 protected:
  KeptGeometry() {
    UserDataFile::Update([](UserData& data) {
      data.IsEulaAccepted = true;
      data.AutoSelectActivity = "Flight";
      data.ExperimentalNewMarkerSystemUsed = true;
    });
  }
  ~KeptGeometry() override {
    DrawList::keepsGeometry = true;
    DrawList::trustsFrames = true;
  }

  static void ExpectKeptAsMade(WholeApplication& application, const std::function<void()>& runFrame) {
    for (int round = 0; round < kRounds; ++round) {
      DrawList::keepsGeometry = true;
      DrawList::trustsFrames = true;
      for (int frame = 1; frame < kFramesPerRound; ++frame) runFrame();
      const Engine::Bitmap kept = application.Capture(runFrame);
      DrawList::keepsGeometry = false;
      DrawList::trustsFrames = false;
      const Engine::Bitmap made = application.DrawAgain();
      EXPECT_LE(CountDiffering(kept, made), kMostDiffering) << "round " << round;
    }
  }
};

// The demo, playing.
TEST_F(KeptGeometry, ThePlayingDemo) {
  UserDataFile::Update([](UserData& data) { data.AutoSelectActivity = "Demo"; });
  WholeApplication application;
  application.RunFrames(2 * WholeApplication::kFramesPerSecond);
  Services::Send(DemoModeControlEvent(DemoModeState::DemoOnPlay));
  application.RunFrames(5 * WholeApplication::kFramesPerSecond);
  ExpectKeptAsMade(application, [&] { application.RunFrames(1); });
}

TEST_F(KeptGeometry, AHundredDrones) {
  Swarm swarm(100, 3 * WholeApplication::kFramesPerSecond);
  ExpectKeptAsMade(swarm.Application(), [&] { swarm.RunFrames(1); });
}

// The drones fly on, and their indicators turn to the user and shrink as they go, but the lines of an indicator keep
// their quads and only move them: few of their renderers, of which one draws the brackets' six lines, are made anew in
// a frame.
TEST_F(KeptGeometry, FlyingDronesKeepTheirIndicatorsLines) {
  Swarm swarm(100, 3 * WholeApplication::kFramesPerSecond);
  std::size_t indicatorLines = 0;
  for (const auto* indicator : swarm.Application().Scene().Root().AllInChildren<Hud::DroneIndicator>()) {
    indicatorLines += indicator->Owner().AllInChildren<Engine::LineRenderer>().size();
  }
  std::size_t made = 0;
  const Subscription counting =
      swarm.Application().Renderer().OnFrame.Subscribe([&](const Engine::FrameCost& cost) { made += cost.linesMade; });
  swarm.RunFrames(WholeApplication::kFramesPerSecond);
  EXPECT_GE(indicatorLines, 600);
  EXPECT_LT(made, indicatorLines / 10 * WholeApplication::kFramesPerSecond);
}

// A line's rim draws what a line of its own would, one order under the line: the hundred drones' rimmed lines look the
// same when each rim is split off into a renderer of its own.
TEST_F(KeptGeometry, RimsDrawAsLinesOfTheirOwnUnderTheirLines) {
  Swarm swarm(100, 3 * WholeApplication::kFramesPerSecond);
  // A renderer for each rim, which starts with the next frame and waits until it is wanted.
  std::vector<std::pair<Engine::LineRenderer*, Engine::LineRenderer*>> split;
  for (Engine::LineRenderer* line : swarm.Application().Scene().Root().AllInChildren<Engine::LineRenderer>()) {
    if (line->rim) split.emplace_back(line, &line->Owner().Add<Engine::LineRenderer>());
  }
  swarm.RunFrames(1);
  for (const auto& [line, under] : split) under->SetEnabled(false);
  DrawList::keepsGeometry = false;
  DrawList::trustsFrames = false;
  const Engine::Bitmap asOne = swarm.Application().DrawAgain();
  for (const auto& [line, under] : split) {
    under->width = line->rim->width;
    under->color = line->rim->color;
    under->minPixels = line->rim->minPixels;
    under->order = line->order - 1;
    under->material = line->material;
    under->points = line->points;
    under->worldSpace = line->worldSpace;
    under->loop = line->loop;
    under->facing = line->facing;
    under->dashLength = line->dashLength;
    under->strips = line->strips;
    for (Engine::LineStrip& strip : under->strips) strip.width = strip.rimWidth;
    under->SetEnabled(true);
    line->rim.reset();
  }
  const Engine::Bitmap asTwo = swarm.Application().DrawAgain();
  EXPECT_GT(split.size(), 500);
  EXPECT_EQ(CountDiffering(asOne, asTwo), 0);
}

// The strips of a line draw what lines of their own would, each on an object placed as its strip: the hundred drones'
// brackets look the same when each of their six lines is split off into a renderer and an object of its own.
TEST_F(KeptGeometry, StripsDrawAsLinesOfTheirOwn) {
  Swarm swarm(100, 3 * WholeApplication::kFramesPerSecond);
  // A renderer on an object of its own for each strip, which starts with the next frame and waits until it is wanted.
  std::vector<std::pair<Engine::LineRenderer*, std::vector<Engine::LineRenderer*>>> split;
  for (Engine::LineRenderer* line : swarm.Application().Scene().Root().AllInChildren<Engine::LineRenderer>()) {
    if (line->strips.empty()) continue;
    auto& [whole, apart] = split.emplace_back(line, std::vector<Engine::LineRenderer*>{});
    for (std::size_t strip = 0; strip < line->strips.size(); ++strip) {
      apart.push_back(&line->Owner().AddChild("Strip").Add<Engine::LineRenderer>());
    }
  }
  swarm.RunFrames(1);
  std::size_t strips = 0;
  for (const auto& [line, apart] : split) {
    for (Engine::LineRenderer* own : apart) own->SetEnabled(false);
  }
  DrawList::keepsGeometry = false;
  DrawList::trustsFrames = false;
  const Engine::Bitmap asOne = swarm.Application().DrawAgain();
  for (const auto& [line, apart] : split) {
    std::uint32_t first = 0;
    for (std::size_t at = 0; at < apart.size(); ++at) {
      const Engine::LineStrip& strip = line->strips[at];
      Engine::LineRenderer& own = *apart[at];
      own.Owner().SetLocalPosition(strip.position);
      own.Owner().SetLocalScale(strip.scale);
      own.width = strip.width;
      own.color = line->color;
      own.minPixels = line->minPixels;
      own.rim = line->rim;
      if (own.rim) own.rim->width = strip.rimWidth;
      own.material = line->material;
      own.order = line->order;
      own.loop = line->loop;
      own.facing = line->facing;
      for (std::uint32_t point = first; point < strip.end; ++point) own.points.push_back(line->points[point]);
      first = strip.end;
      own.SetEnabled(true);
      ++strips;
    }
    line->SetEnabled(false);
  }
  const Engine::Bitmap asApart = swarm.Application().DrawAgain();
  EXPECT_GE(strips, 600);
  EXPECT_EQ(CountDiffering(asOne, asApart), 0);
}

// The same while the user walks slowly sideways: the lines that face the user, such as the rings under the drones that
// are seen nearly edge on, make anew the corners that the walk turns too far, each in its own frame.
TEST_F(KeptGeometry, AHundredDronesWhileTheUserWalks) {
  Swarm swarm(100, 3 * WholeApplication::kFramesPerSecond);
  Engine::Simulator& user = swarm.Application().User();
  ExpectKeptAsMade(swarm.Application(), [&] {
    user.PlaceHead({user.HeadPose().position + Engine::Vec3(0.01F, 0, 0), user.HeadPose().rotation});
    swarm.RunFrames(1);
  });
}

TEST_F(KeptGeometry, AircraftWithTrails) {
  AirTraffic traffic(200, 10 * WholeApplication::kFramesPerSecond);
  ExpectKeptAsMade(traffic.Application(), [&] { traffic.RunFrames(1); });
}

}  // namespace
}  // namespace Corvendale::Testing
