#include <deque>
#include <limits>
#include <string>

#include "core/settings/user_data.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/camera.h"
#include "engine/widgets/layout.h"
#include "engine/widgets/solvers.h"
#include "hud/indicator/detachable_panel.h"
#include "hud/indicator/drone_feed.h"
#include "hud/indicator/elements.h"
#include "hud/indicator/hazard_warning.h"
#include "hud/indicator/prediction.h"
#include "hud/instruments/sensed_height.h"
#include "hud/instruments/telemetry_texts.h"
#include "hud/monitors/connections.h"
#include "hud/scene/indicator_scene.h"
#include "services/events/button_events.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "services/events/map_events.h"
#include "services/events/status_events.h"
#include "services/events/view_events.h"
#include "tests/engine/support/scene_test.h"
#include "tests/hud/hud_test.h"
#include "tests/support/log_capture.h"
#include "ui/behaviours/hud_area.h"
#include "ui/behaviours/slider_handler.h"

namespace Corvendale::Hud {
namespace {

using namespace Engine;
using testing::Each;
using testing::FloatEq;
using Testing::IsNear;

constexpr Location kOrigin{60.17, 24.94};

class IndicatorTest : public HudTest {
 protected:
  void Report(const Vec3& place, const Vec3& velocity = kZero) {
    telemetry.Send<IsFlying>(true);
    telemetry.Send<DroneVelocity>(Velocity(velocity.z, velocity.x, -velocity.y));
    telemetry.Send<DroneLocation>(LocationCartesian(place.x, place.z, kOrigin.ToMercator()).ToLocation());
    Services::Send(DroneAltitudeEvent(telemetry.NextTimestamp(), place.y));
  }

  // Without prediction.
  void Hover(const Vec3& place) {
    Find("Predicted drone").SetPosition(place);
    The<DroneIndicator>().Owner().SetPosition(place);
    RunFrames(3);
  }

  Vec3 Marked() { return Find("Brackets").Position(); }

  // Whether a shown line that the HUD's columns yield to, such as the drone's brackets, passes behind a rectangle in
  // view, each strip placed where it says.
  bool LineBehind(const Ui::SeenRect& rect) {
    for (const auto* marked : scene.Root().AllInChildren<Ui::HudYieldsToLine>()) {
      const auto* line = marked->Owner().Get<LineRenderer>();
      if (line == nullptr || !line->IsShown()) continue;
      const std::size_t strips = std::max<std::size_t>(1, line->strips.size());
      std::size_t first = 0;
      for (std::size_t strip = 0; strip < strips; ++strip) {
        const LineStrip placed = line->strips.empty() ? LineStrip{} : line->strips[strip];
        const std::size_t end = line->strips.empty() ? line->points.size() : placed.end;
        const auto seen = [&](const Vec3& point) {
          const Vec3 own = placed.position + point * placed.scale;
          const Vec3 at = Head().InverseTransformPoint(line->worldSpace ? own : line->Owner().TransformPoint(own));
          return Vec2(at) / at.z;
        };
        for (std::size_t i = first; i + 1 < end; ++i) {
          const Vec2 from = seen(line->points[i]);
          const Vec2 to = seen(line->points[i + 1]);
          if (rect.Intersects({glm::min(from, to), glm::max(from, to)})) return true;
        }
        first = end;
      }
    }
    return false;
  }
};

// Writes down the height that its drone's feed tells it.
class HeightProbe : public Component {
 public:
  std::vector<float> told;

 private:
  void Start() override {
    DroneFeed(*this, listeners).OnAltitude([this](const DroneAltitudeEvent& altitude) {
      told.push_back(altitude.Value);
    });
  }

  Listeners listeners;
};

// Counts the judgements that change its drone's sensed height.
class SensedHeightProbe : public Component {
 public:
  SensedHeight height;
  int changes = 0;

 private:
  void Start() override {
    height.Listen(DroneFeed(*this, listeners), [this] { ++changes; });
  }

  Listeners listeners;
};

TEST(ScaleAtDistanceTest, ThreePartsMeetAndBlend) {
  ScaleAtDistanceAlgorithm_ThreePartCustomScale scale;
  scale.Part1To2SplitPoint = 3;
  scale.Part1To2SplitPointRelativeScale = 1;
  scale.Part2LinearAbsoluteRelativeMix = 0.18F;
  scale.Part2To3SplitPoint = 150;
  scale.Part3FixedRelativeScale = 0.187F;
  for (const Vec2& point :
       {Vec2(1, 3), Vec2(3, 3), Vec2(50, 15.69), Vec2(100, 24.36), Vec2(150, 28.05), Vec2(1000, 187)}) {
    EXPECT_NEAR(scale.GetScaleAtDistance(point.x), point.y, 0.01) << point.x;
  }
  scale.Part2LinearAbsoluteRelativeMix = 2;
  EXPECT_NEAR(scale.GetScaleAtDistance(50), 37, 0.01);
}

TEST_F(IndicatorTest, BracketsStayOnACrossingDroneSmoothlyAndStopAfterItsLastReport) {
  constexpr float kTrueNorthDeg = 70;
  Start();
  Services::Send(OriginLocationEvent(kOrigin));
  Services::Send(WorldOriginHeadingEvent(kTrueNorthDeg));
  const Vec3 from(-40, 10, 40);
  const Vec3 velocity(10, 1, 0);

  const Instant start = Clock::Now();
  const auto flown = [&] { return from + velocity * static_cast<float>(ToSeconds(Clock::Now() - start)); };
  float worstDeg = 0;
  float worstSpeedError = 0;
  for (Instant due = start; Clock::Now() < start + 8s;) {
    if (Clock::Now() >= due) {
      Report(flown(), velocity);
      due += 100ms;
    }
    const Vec3 before = Marked();
    RunFrames();
    if (Clock::Now() < start + 3s) continue;
    worstDeg = std::max(worstDeg, Angle(Marked(), Euler(0, kTrueNorthDeg, 0) * flown()));
    worstSpeedError =
        std::max(worstSpeedError, std::abs(Distance(before, Marked()) / Time::Delta() - Length(velocity)));
  }
  EXPECT_LT(worstDeg, 0.5);
  EXPECT_LT(worstSpeedError, 1);

  const Vec3 last = Marked();
  RunFor(4s);
  const Vec3 stopped = Marked();
  RunFor(2s);
  EXPECT_THAT(Marked(), IsNear(stopped, 0.01F));
  EXPECT_LT(Distance(last, stopped), 9.1);
  EXPECT_THAT(events.Last<DroneSmoothedPositionEvent>().Position, IsNear(Marked()));
}

// The brackets ease after where the drone is expected by as much in a stretch of time whatever the frames it is cut
// into: long frames, as on a busy machine, neither hurry them after the drone nor have them overshoot with it.
TEST_F(IndicatorTest, BracketsEaseAfterTheDroneAlikeInShortAndLongFrames) {
  Start();
  const auto left = [this](Duration frame) {
    Hover({0, 0, 40});
    Find("Predicted drone").SetPosition({0, 0, 80});
    // Three quarters of a second: 54 frames of a 72nd, or 5 of 150 ms.
    for (Duration passed = 0s; passed < 750ms - 1ms; passed += frame) {
      clock.Advance(frame);
      scene.RunFrame();
    }
    return 80 - The<DroneIndicator>().Owner().Position().z;
  };
  const float inShortFrames = left(FromSeconds(Time::kFixedDelta));
  EXPECT_NEAR(inShortFrames, 40 * std::exp(-0.75F / DroneIndicator::kSmoothSeconds), 0.2F);
  EXPECT_NEAR(left(150ms), inShortFrames, 0.2F);
}

TEST_F(IndicatorTest, LookAheadSetBeforeTheStartOrOnTheSliderAppliesToPlaceAndHeight) {
  Services::Send(PredictedIndicatorControlEvent(1));
  Services::Send(OriginLocationEvent(kOrigin));
  AddLookAheadControl(AddObject());
  Start();
  Report(kZero, {0, 2, 10});
  RunFrames(4);
  EXPECT_THAT(Find("Predicted drone").LocalPosition(), IsNear({0, 2, 10}, 0.6F));

  The<Ui::SliderHandler>().SetCurrentValue(0, true);
  Services::Send(WorldOriginPositionEvent(kZero));
  Report({50, 0, 0});
  RunFrames(4);
  EXPECT_THAT(Find("Predicted drone").LocalPosition(), IsNear({50, 0, 0}, 0.3F));
}

TEST_F(IndicatorTest, RawMarkerShowsTheReportItselfInItsMaterial) {
  Services::Send(OriginLocationEvent(kOrigin));
  BuildPredictedDrone(stage.worldRoot).Get<PredictedDroneIndicator>()->showRawIndicator = true;
  RunFrames(2);
  Services::Send(DroneAltitudeEvent(1, 7));
  Report({20, 7, 30}, {5, 0, 0});
  RunFor(300ms);
  EXPECT_THAT(Find("Ball").Position(), IsNear({20, 7, 30}));
  EXPECT_EQ(Find("Ball").Get<Renderer>()->material.color, The<PredictedDroneIndicator>().material.color);
}

TEST_F(IndicatorTest, ElementsShowWhileCalibratedAndLookingAtTheRealWorld) {
  Start(ApplicationStates::Calibrating);
  EXPECT_FALSE(IsShown("Brackets") || IsShown("Detachable panel"));
  Services::Send(ApplicationStateEvent(ApplicationStates::Calibrated));
  EXPECT_TRUE(IsShown("Brackets") && IsShown("Detachable panel"));
  Services::Send(StartupEvent(true));
  for (const ViewMode mode : {ViewMode::EFPV, ViewMode::BigMap, ViewMode::Sky, ViewMode::Normal}) {
    Services::Send(ViewModeChangeEvent(mode));
    EXPECT_EQ(IsShown("Brackets"), mode == ViewMode::Normal || mode == ViewMode::BigMap);
    EXPECT_EQ(IsShown("Small compass"), mode != ViewMode::Normal);
  }
  The<DroneIndicator>().Owner().Destroy();
  RunFrames(2);
  EXPECT_EQ(scene.Root().Find("Detachable panel"), nullptr);
}

TEST_F(IndicatorTest, FailingElementIsLoggedOnceAndTheOthersGoOn) {
  const Testing::LogCapture log;
  Start();
  Find("Brackets").Get<LineRenderer>()->Destroy();
  Hover({0, 0, 40});
  EXPECT_EQ(log.Count("Element Brackets failed"), 1);
  EXPECT_THAT(The<DroneIndicatorDetachablePanel>().distanceAndScalingTransform->Position(), IsNear({0, 0, 40}));
}

TEST_F(IndicatorTest, BracketsAndBlockerFollowDistanceAndModel) {
  Start();
  Hover({0, 0, 2});
  EXPECT_NEAR(The<DroneIndicator>().CurrentBracketSize(), 0.72, 1e-4);
  // The first of the lines is the left arc.
  EXPECT_NEAR(Find("Brackets").Get<LineRenderer>()->strips.front().width, 0.0268 * 0.72, 1e-4);
  Services::Send(DroneModelPositionEvent(1, true, {1, 0, 5}));
  RunFrames();
  EXPECT_THAT(Find("Background blocker").Position(), IsNear({0, 0, 6}));
  Services::Send(DroneModelPositionEvent(1, false, kZero));
  RunFrames();
  EXPECT_THAT(Find("Background blocker").Position(), IsNear({0, 0, 3}));
}

// A drone parked at the middle of the compass on the floor, before the user who glances down at it, has its brackets'
// side lines reach out over the compass's "W" and "E", which hide while they do: a letter struck through reads as
// neither. The letters that the lines pass by stay, and all come back as the drone climbs away.
TEST_F(IndicatorTest, TheFloorCompassHidesTheLettersThatADronesBracketsPassOver) {
  Start();
  Services::Send(WorldOriginPositionEvent(kZero));
  Services::Send(WorldOriginHeadingEvent(0));
  Head().SetPosition({0, 1.7F, -4});
  Head().SetRotation(Euler(20, 0, 0));
  const auto shownLetters = [this] {
    std::string shown;
    for (const char* letter : {"N", "E", "S", "W"}) {
      if (Find("Letters").Find(letter)->GetInChildren<Text>()->IsEnabled()) shown += letter;
    }
    return shown;
  };
  Hover({0, 0, 0});
  EXPECT_EQ(shownLetters(), "NS");
  Hover({0, 3, 0});
  EXPECT_EQ(shownLetters(), "NESW");
}

TEST_F(IndicatorTest, SensedHeightReachesTheGroundUntilItIsStale) {
  Start();
  telemetry.Send<ObservedAltitude>(8.25F);
  Hover({0, 10, 20});
  const LineRenderer& line = Find("VerticalLine").Get<RimmedLine>()->Core();
  EXPECT_NEAR(line.Owner().TransformPoint(line.points.back()).y, 1.75, 1e-3);
  EXPECT_TRUE(IsShown("VerticalLine") && Reads("8.3"));

  RunFor(7s);
  Services::Send(DroneAltitudeEvent(1, 12.34F));
  RunFrames();
  EXPECT_FALSE(IsShown("VerticalLine") || Reads("8.3"));
  const Text& height = *Find("Height").Get<Text>();
  EXPECT_EQ(height.Get(), "12<size=80%>.3</size>");

  // The figure comes back after an unknown height, though it is the one written before.
  Services::Send(DroneAltitudeEvent(2, std::numeric_limits<float>::quiet_NaN()));
  RunFrames();
  EXPECT_EQ(height.Get(), "?");
  Services::Send(DroneAltitudeEvent(3, 12.34F));
  RunFrames();
  EXPECT_EQ(height.Get(), "12<size=80%>.3</size>");
}

ViewQuad Upright(const Vec2& min, const Vec2& max) { return {min, {max.x, min.y}, {min.x, max.y}, max}; }

TEST(DropToClearTest, MovesDownOnlyUnderAReservedArea) {
  const ViewRect corner{{0.4F, 0.3F}, {0.8F, 0.5F}};
  const struct {
    const char* name;
    ViewQuad panel;
    float drop;
  } cases[] = {
      {"below it", Upright({0.5F, -0.2F}, {0.7F, 0.2F}), 0},
      {"beside it", Upright({0.1F, 0.2F}, {0.35F, 0.4F}), 0},
      {"wholly above it", Upright({0.5F, 0.5F}, {0.7F, 0.7F}), 0},
      {"under its lower edge", Upright({0.5F, 0.1F}, {0.7F, 0.35F}), 0.1F},
      {"within the margin below", Upright({0.5F, 0}, {0.7F, 0.29F}), 0.04F},
      {"overlapping its side within the margin", Upright({0.1F, 0.1F}, {0.39F, 0.35F}), 0.1F},
      {"reaching above it", Upright({0.5F, 0.2F}, {0.9F, 0.6F}), 0.35F},
      // Seen from below, a panel narrows upwards; only what lies beside the area counts.
      {"leaning in above it", {{0.1F, 0}, {0.25F, 0}, {0, 0.9F}, {0.42F, 0.9F}}, 0},
      {"leaning in beside it", {{0.1F, 0}, {0.3F, 0}, {0, 0.9F}, {0.42F, 0.9F}}, 0.65F},
  };
  constexpr float kMargin = 0.05F;
  for (const auto& test : cases) EXPECT_NEAR(DropToClear(test.panel, corner, kMargin), test.drop, 1e-5F) << test.name;
}

TEST(MoveToClearTest, TakesTheShortestMoveThatClearsEveryRectangleTakenBefore) {
  const ViewRect taken[] = {{{0, 0}, {0.4F, 0.2F}}, {{0.5F, 0}, {0.9F, 0.2F}}};
  const struct {
    const char* name;
    std::vector<ViewRect> wings;
    Vec2 previous;
    Vec2 move;
  } cases[] = {
      {"clear already", {{{0, 0.3F}, {0.4F, 0.5F}}}, {}, {0, 0}},
      {"a little over the top", {{{0, 0.15F}, {0.3F, 0.35F}}}, {}, {0, 0.1F}},
      {"beside the right edge", {{{0.85F, -0.1F}, {1.2F, 0.3F}}}, {}, {0.1F, 0}},
      // Moving left past the first would land on the second; up is shorter than past both.
      {"between the two", {{{0.3F, 0.05F}, {0.6F, 0.25F}}}, {}, {0, 0.2F}},
      {"two wings, one over each", {{{0.35F, -0.3F}, {0.45F, 0.05F}}, {{0.6F, -0.3F}, {0.7F, 0.1F}}}, {}, {0, -0.15F}},
      // Half over the top and half under the bottom: it stays on the side it went to before.
      {"about as short either way",
       {{{1.0F, -0.05F}, {1.2F, 0.05F}}, {{0.2F, 0.05F}, {0.3F, 0.15F}}},
       {0, -1},
       {0, -0.2F}},
      {"about as short either way, before up",
       {{{1.0F, -0.05F}, {1.2F, 0.05F}}, {{0.2F, 0.05F}, {0.3F, 0.15F}}},
       {0, 1},
       {0, 0.2F}},
  };
  constexpr float kMargin = 0.05F;
  for (const auto& test : cases) {
    const Vec2 move = MoveToClear(test.wings, taken, kMargin, test.previous);
    EXPECT_NEAR(move.x, test.move.x, 1e-5F) << test.name;
    EXPECT_NEAR(move.y, test.move.y, 1e-5F) << test.name;
  }
  // A move that a wing must not make is passed over for the next shortest.
  const std::vector<ViewRect> over{{{0, 0.15F}, {0.3F, 0.35F}}};
  const Vec2 notUp = MoveToClear(over, taken, kMargin, {}, [](const Vec2& move) { return move.y <= 0; });
  EXPECT_NEAR(notUp.x, -0.35F, 1e-5F);
  EXPECT_NEAR(notUp.y, 0, 1e-5F);
  // Only to a side: past both rectangles, though up is shorter, and past a third that the first move would land on.
  const ViewRect row[] = {taken[0], taken[1], {{1.0F, 0.1F}, {1.2F, 0.4F}}};
  const std::vector<ViewRect> between{{{0.3F, 0.05F}, {0.6F, 0.25F}}};
  const Vec2 aside = MoveToClear(between, row, kMargin, {1, 0}, nullptr, MoveAxes::Sideways);
  EXPECT_NEAR(aside.x, -0.65F, 1e-5F);
  EXPECT_NEAR(aside.y, 0, 1e-5F);
  const Vec2 right = MoveToClear(
      between, row, kMargin, {}, [](const Vec2& move) { return move.x > 0; }, MoveAxes::Sideways);
  EXPECT_NEAR(right.x, 0.95F, 1e-5F);
  EXPECT_NEAR(right.y, 0, 1e-5F);
}

// Drone panels 2 m ahead of the head at the origin, which has one area of the HUD up and to the right, with the bus
// that a drone's indicator listens on.
class HudClearanceTest : public Testing::ServicesTest {
 protected:
  HudClearanceTest() {
    Head().SetPosition(kZero);
    Object& area = Head().AddChild("HUD area", {0.3F, 0.3F, 1});
    area.Add<Element>().SetFixedSize({0.4F, 0.2F});
    hudArea = area.Add<Ui::HudArea>();
  }

  // Its one wing is 0.4 m square, and as seen from the head it reaches 0.05 into the area from below.
  Object& AddPanel(float x, float y = 0.3F, bool keepsApart = false) {
    Object& content = AddObject("Content");
    content.SetPosition({x, y, 2});
    auto& clearance = content.AddChild("Clear of the HUD").Add<DetachablePanelHudClearance>();
    clearance.keepsApart = keepsApart;
    Object& wing = clearance.Owner().AddChild("Wing");
    wing.Add<Element>().SetFixedSize({0.4F, 0.4F});
    clearance.wings = {wing};
    return clearance.Owner();
  }

  Ref<Ui::HudArea> hudArea;
};

TEST_F(HudClearanceTest, EveryPanelUnderTheAreaMovesDownUntilItClearsAndBackWhenTheAreaMoves) {
  // Clear by the margin of 0.02 below the area, in view: 0.07 at 2 m.
  constexpr float kClearedY = 0.3F - 2 * 0.07F;
  const std::array panels{Ref(AddPanel(0.6F)), Ref(AddPanel(0.7F))};
  const Ref<Object> aside = AddPanel(-0.6F);
  RunFor(2s);
  for (const auto& panel : panels) EXPECT_NEAR(panel->Position().y, kClearedY, 1e-3F);
  EXPECT_NEAR(aside->Position().y, 0.3F, 1e-6F);
  EXPECT_FALSE(hudArea->IsYielding());

  hudArea->Owner().SetLocalPosition({-0.9F, 0.3F, 1});
  RunFor(2s);
  for (const auto& panel : panels) EXPECT_NEAR(panel->Position().y, 0.3F, 1e-3F);
}

// A panel that stands still but grows, or whose area grows, is measured again and clears the area anew.
TEST_F(HudClearanceTest, APanelThatOnlyGrowsOrWhoseAreaGrowsClearsTheAreaAgain) {
  const Ref<Object> panel = AddPanel(0.6F);
  RunFor(2s);
  EXPECT_NEAR(panel->Position().y, 0.3F - 2 * 0.07F, 1e-3F);
  // Its top rises by 0.05 in view.
  panel->Find("Wing")->Get<Element>()->SetFixedSize({0.4F, 0.6F});
  RunFor(2s);
  EXPECT_NEAR(panel->Position().y, 0.3F - 2 * 0.12F, 1e-3F);
  // The area reaches 0.05 further down: the panel would drop by 0.17, but drops by half its height, 0.15.
  hudArea->Owner().Get<Element>()->SetFixedSize({0.4F, 0.3F});
  RunFor(2s);
  EXPECT_NEAR(panel->Position().y, 0.3F - 2 * 0.15F, 1e-3F);
}

// A wing that reaches 0.15 into the area, in view, where half its height is 0.1: a column that can fade yields to it,
// and one that keeps something in sight is cleared, down. Higher up, where the panel reaches over such a column, it
// still goes below it, until it clears it from above by twice the margin, and then stays over it while it clears it by
// the margin.
TEST_F(HudClearanceTest, APanelClearsAnAreaThatKeepsSomethingInSightFromBelowUntilItStandsOverIt) {
  constexpr float kY = 0.46F;
  const Ref<Object> panel = AddPanel(0.6F, kY);
  RunFor(2s);
  EXPECT_NEAR(panel->Position().y, kY - 2 * 0.1F, 1e-3F);
  EXPECT_TRUE(hudArea->IsYielding());

  hudArea->KeepInSight(hudArea->Owner().AddChild("Link"));
  RunFor(2s);
  EXPECT_NEAR(panel->Position().y, kY - 2 * 0.15F, 1e-3F);
  EXPECT_FALSE(hudArea->IsYielding());

  // Where its lower edge stands, in view, and how far it then moves, in metres at 2 m: the area reaches from 0.2 to
  // 0.4, and 0.02 clears it.
  const struct {
    float bottom;
    float moved;
  } steps[] = {{0.3F, -2 * 0.32F}, {0.43F, -2 * 0.45F}, {0.45F, 0}, {0.43F, 0}};
  for (const auto& step : steps) {
    const float y = 2 * (step.bottom + 0.1F);
    panel->Parent()->SetPosition({0.6F, y, 2});
    RunFor(2s);
    EXPECT_NEAR(panel->Position().y, y + step.moved, 1e-3F) << step.bottom;
    EXPECT_FALSE(hudArea->IsYielding()) << step.bottom;
  }
}

// A column that fades, just above the one that keeps something in sight, would push the panel down onto it by half
// its height: the panel drops only as far as keeps it clear of the one that keeps something in sight, and the one
// above yields.
TEST_F(HudClearanceTest, APanelThatOneColumnPushesDownStopsClearOfOneThatKeepsSomethingInSight) {
  hudArea->KeepInSight(hudArea->Owner().AddChild("Link"));
  Object& above = Head().AddChild("HUD area above", {0.3F, 0.525F, 1});
  above.Add<Element>().SetFixedSize({0.4F, 0.15F});
  const Ref<Ui::HudArea> fading = above.Add<Ui::HudArea>();
  // Its lower edge 0.03 over the one that keeps something in sight, in view, and its top under the one above.
  const Ref<Object> panel = AddPanel(0.6F, 2 * 0.53F);
  RunFor(2s);
  EXPECT_NEAR(panel->Position().y, 2 * (0.53F - 0.01F), 1e-3F);
  EXPECT_TRUE(fading->IsYielding());
  EXPECT_FALSE(hudArea->IsYielding());
}

// Three panels at 2 m that keep apart and lie over one another, and one that does not: the first stays, and the others
// move to the side that clears them soonest, though down for the second and up for the third would be shorter.
TEST_F(HudClearanceTest, PanelsThatKeepApartMoveClearOfThoseBeforeThemAndStayThere) {
  const Ref<Object> first = AddPanel(0.4F, -0.1F, true);
  const Ref<Object> second = AddPanel(0.3F, -0.22F, true);
  const Ref<Object> third = AddPanel(0.46F, 0.02F, true);
  const Ref<Object> other = AddPanel(0.35F, -0.15F);
  RunFor(2s);
  // Half a degree, 0.01 in view, is 0.02 at 2 m.
  EXPECT_THAT(first->Position(), IsNear({0.4F, -0.1F, 2}));
  EXPECT_THAT(second->Position(), IsNear({-0.02F, -0.22F, 2}));
  EXPECT_THAT(third->Position(), IsNear({0.82F, 0.02F, 2}));
  EXPECT_THAT(other->Position(), IsNear({0.35F, -0.15F, 2}, 1e-6F));
  EXPECT_FALSE(hudArea->IsYielding());

  // Nothing moves further while the panels stand still.
  const std::array before{second->Position(), third->Position()};
  RunFor(1s);
  EXPECT_THAT(second->Position(), IsNear(before[0], 1e-5F));
  EXPECT_THAT(third->Position(), IsNear(before[1], 1e-5F));

  // Once the first has gone, the second comes back, and the third, which now lies over it, stays to its side.
  first->Parent()->Destroy();
  RunFor(2s);
  EXPECT_THAT(second->Position(), IsNear({0.3F, -0.22F, 2}));
  EXPECT_THAT(third->Position(), IsNear({0.72F, 0.02F, 2}));
}

// Stands in for an element of a drone's indicator that a test leaves out.
class LeftOut : public DroneIndicatorElement {
  void OnUpdateElement() override {}
};

// Drone panels of two wings, 0.3 m square and 0.2 m apart, that keep apart in a view 60 degrees high and 16:9 wide:
// at 2 m, a panel is 0.4 across in view and its wings 0.15 high. A column of the belt stands out of the way, 1 m ahead.
class PanelLayoutTest : public HudClearanceTest {
 protected:
  struct Drone {
    Ref<DetachablePanelHudClearance> clearance;
    Ref<Object> content;
    Ref<Object> leader;
  };

  PanelLayoutTest() {
    Camera::Main().fieldOfViewDeg = 60;
    Camera::Main().aspect = 16.0F / 9;
    // Out of the way, unless a test brings them back.
    hudArea->Owner().SetLocalPosition({-3, 0.3F, 1});
    Object& belt = AddObject("Belt");
    beltColumn = belt.AddChild("Column", {-5, -0.4F, 1});
    beltColumn->Add<Element>().SetFixedSize({0.5F, 0.3F});
    auto& clearance = belt.Add<Ui::HudClearance>();
    clearance.panels = {beltColumn};
    Head().Add<SeenPanelLayout>().belt = clearance;
  }

  // Where a rectangle in view stands 1 m ahead.
  static void PlaceAhead(Object& object, const Ui::SeenRect& rect) {
    object.SetPosition({(rect.min + rect.max) / 2.0F, 1});
    object.Get<Element>()->SetFixedSize(rect.max - rect.min);
  }

  Drone& AddDrone(const Vec3& place) {
    Object& content = AddObject("Content");
    content.SetPosition(place);
    auto& clearance = content.AddChild("Clear of the HUD").Add<DetachablePanelHudClearance>();
    clearance.keepsApart = true;
    for (const float side : {-1.0F, 1.0F}) {
      Object& wing = clearance.Owner().AddChild("Wing", {side * 0.25F, 0, 0});
      wing.Add<Element>().SetFixedSize({0.3F, 0.3F});
      clearance.wings.emplace_back(wing);
    }
    clearance.leader = RimmedLine::Create(content, "Leader", kWhite);
    clearance.leader->Owner().SetActive(false);
    return drones.emplace_back(Drone{clearance, content, clearance.leader->Owner()});
  }

  // Gives the drone brackets, which follow it as they do in flight, between its panel's wings, and has its panel keep
  // clear of the drones' marks.
  const DroneIndicatorBrackets& AddBrackets(Drone& drone) {
    const Vec3 place = drone.content->Position();
    Object& predicted = AddObject("Predicted drone");
    predicted.SetPosition(place);
    Object& object = Instantiate(scene.Root(), "Drone indicator", [&](Object& built) {
      built.SetPosition(place);
      auto& indicator = built.Add<DroneIndicator>();
      indicator.predictedDroneIndicator = predicted;
      indicator.bracketsTemplate = [](Object& brackets) { brackets.Add<DroneIndicatorBrackets>(); };
      indicator.detachablePanelTemplate =
          indicator.sensoredHeightVisualizerTemplate = [](Object& element) { element.Add<LeftOut>(); };
    });
    auto& indicator = *object.Get<DroneIndicator>();
    indicator.SetElementsActive(true);
    drone.clearance->indicator = indicator;
    drone.clearance->keepsClearOfDrones = true;
    return *indicator.Brackets();
  }

  // How far its panel stands from where it would without the others, in view.
  static Vec2 Moved(const Drone& drone) {
    const Vec3 seen = Head().InverseTransformPoint(drone.clearance->Owner().Position());
    return Vec2(seen) / seen.z - Vec2(drone.content->Position()) / drone.content->Position().z;
  }

  // No two wings of different panels lie within half a degree of each other, and every wing is in view.
  void ExpectApartAndInView() const {
    const float halfHeight = std::tan(glm::radians(30.0F));
    const Ui::SeenRect view{-Vec2(halfHeight * 16 / 9, halfHeight), Vec2(halfHeight * 16 / 9, halfHeight)};
    for (std::size_t i = 0; i < drones.size(); ++i) {
      if (!drones[i].clearance) continue;
      for (const auto& wing : drones[i].clearance->wings) {
        const auto rect = Ui::Seen(Head(), *wing);
        ASSERT_TRUE(rect);
        EXPECT_TRUE(rect->min.x >= view.min.x && rect->max.x <= view.max.x && rect->min.y >= view.min.y &&
                    rect->max.y <= view.max.y)
            << "drone " << i;
        for (std::size_t j = i + 1; j < drones.size(); ++j) {
          if (!drones[j].clearance) continue;
          for (const auto& other : drones[j].clearance->wings) {
            const Ui::SeenRect near{rect->min - 0.009F, rect->max + 0.009F};
            EXPECT_FALSE(near.Intersects(*Ui::Seen(Head(), *other))) << "drones " << i << " and " << j;
          }
        }
      }
    }
  }

  // No wing of one panel is seen over a wing of another, where either stands in view.
  void ExpectNoneSeenOverAnother(const char* name) const {
    const float halfHeight = std::tan(glm::radians(30.0F));
    const Ui::SeenRect view{-Vec2(halfHeight * 16 / 9, halfHeight), Vec2(halfHeight * 16 / 9, halfHeight)};
    std::vector<std::vector<Ui::SeenRect>> seen(drones.size());
    for (std::size_t i = 0; i < drones.size(); ++i) {
      if (!drones[i].clearance) continue;
      for (const auto& wing : drones[i].clearance->wings) {
        const Ui::SeenRect rect = *Ui::Seen(Head(), *wing);
        const Ui::SeenRect within{glm::max(rect.min, view.min), glm::min(rect.max, view.max)};
        if (within.min.x < within.max.x && within.min.y < within.max.y) seen[i].push_back(within);
      }
      for (std::size_t j = 0; j < i; ++j) {
        for (const Ui::SeenRect& wing : seen[i]) {
          for (const Ui::SeenRect& other : seen[j]) {
            EXPECT_FALSE(wing.Intersects(other)) << name << ": drones " << j << " and " << i;
          }
        }
      }
    }
  }

  // Where the line from a drone's panel to the drone runs in view, from the drone's end; none while it is hidden.
  std::optional<std::pair<Vec2, Vec2>> SeenLeader(const Drone& drone) const {
    if (!drone.clearance || !drone.leader->IsActiveInHierarchy()) return std::nullopt;
    const LineRenderer& line = drone.clearance->leader->Core();
    if (line.points.size() < 2) return std::nullopt;
    const auto seen = [&](const Vec3& point) {
      const Vec3 at = Head().InverseTransformPoint(line.Owner().TransformPoint(point));
      return Vec2(at) / at.z;
    };
    return std::pair(seen(line.points.front()), seen(line.points.back()));
  }

  // No line from a panel to its drone crosses another panel, nor another such line: two lines in an X leave it unclear
  // which panel belongs to which drone.
  void ExpectLeadersClear(const char* name) const {
    const auto side = [](const Vec2& from, const Vec2& to, const Vec2& point) {
      const Vec2 along = to - from;
      const Vec2 off = point - from;
      return along.x * off.y - along.y * off.x;
    };
    const auto cross = [&side](const std::pair<Vec2, Vec2>& a, const std::pair<Vec2, Vec2>& b) {
      return side(a.first, a.second, b.first) * side(a.first, a.second, b.second) < 0 &&
             side(b.first, b.second, a.first) * side(b.first, b.second, a.second) < 0;
    };
    for (std::size_t i = 0; i < drones.size(); ++i) {
      const auto leader = SeenLeader(drones[i]);
      if (!leader) continue;
      const auto [from, to] = *leader;
      for (std::size_t j = 0; j < drones.size(); ++j) {
        if (j == i || !drones[j].clearance) continue;
        if (const auto other = SeenLeader(drones[j]); j > i && other) {
          EXPECT_FALSE(cross(*leader, *other)) << name << ": the lines of drones " << i << " and " << j << " cross";
        }
        for (const auto& wing : drones[j].clearance->wings) {
          const auto rect = Ui::Seen(Head(), *wing);
          ASSERT_TRUE(rect);
          const auto inside = [&rect](const Vec2& point) {
            return glm::all(glm::greaterThan(point, rect->min)) && glm::all(glm::lessThan(point, rect->max));
          };
          // Where the drone stands behind the other's panel, no line from it can keep clear.
          if (inside(from)) continue;
          constexpr int kSteps = 200;
          for (int k = 0; k <= kSteps; ++k) {
            const Vec2 point = glm::mix(from, to, static_cast<float>(k) / kSteps);
            EXPECT_FALSE(inside(point)) << name << ": the line of drone " << i << " crosses the panel of drone " << j;
          }
        }
      }
    }
  }

  std::deque<Drone> drones;  // which keeps them where they are as more come
  Ref<Object> beltColumn;
};

// Which panel keeps its place does not hang on the order the drones came in: the one in focus, else the nearest.
// The others give way to their own side, and lead to their drones while they stand away from them, by a line that
// crosses no other panel: where it would, they rise instead. Three panels too
// wide to stand abreast in view, under a HUD across the top and over the belt, find room elsewhere in view: down beside
// the belt's column, or else up under the HUD where it fades, but never under one that keeps something in sight. One
// that the HUD pushes down onto a sign it keeps clear of goes aside.
TEST_F(PanelLayoutTest, TheNearestOrTheFocusedKeepsItsPlaceAndTheOthersGiveWayToTheirSide) {
  using Sides = std::vector<std::pair<int, int>>;  // to the right and up: -1, 0 or 1
  const std::vector<Vec3> tooWide{{-0.35F, 0, 1.12F}, {0.35F, 0, 1.15F}, {0, 0, 1}};
  const Ui::SeenRect acrossTheTop{{-1.1F, 0.2F}, {1.1F, 0.6F}};
  const struct {
    const char* name;
    std::vector<Vec3> places;
    int focused;  // -1 for none
    Sides moved;
    std::optional<Ui::SeenRect> hud{};
    bool hudFades = true;
    std::optional<Ui::SeenRect> belt{};
    std::optional<Ui::SeenRect> sign{};  // that the first drone's panel keeps clear of
  } cases[] = {
      {"one alone", {{0.2F, 0, 2}}, -1, {{0, 0}}},
      {"three abreast, the middle nearest",
       {{-0.2F, 0, 2.2F}, {0.2F, 0, 2.2F}, {0, 0, 1.9F}},
       -1,
       {{-1, 0}, {1, 0}, {0, 0}}},
      // The left one's line would cross the middle one's panel, which has given way to the left: it rises instead.
      {"three abreast, the right in focus",
       {{-0.2F, 0, 2.2F}, {0.2F, 0, 2.2F}, {0, 0, 1.9F}},
       1,
       {{0, 1}, {0, 0}, {-1, 0}}},
      // The far drone stands between the near one's wings: beside them, its line would cross one of them.
      {"one behind the other, the far one first", {{0.02F, 0, 4}, {0, 0, 2}}, -1, {{0, 1}, {0, 0}}},
      {"too wide, down beside the belt",
       tooWide,
       -1,
       {{-1, -1}, {1, -1}, {0, 0}},
       acrossTheTop,
       false,
       Ui::SeenRect{{-0.25F, -0.55F}, {0.25F, -0.25F}}},
      {"too wide, up under the HUD where it fades",
       tooWide,
       -1,
       {{0, 1}, {1, 1}, {0, 0}},
       acrossTheTop,
       true,
       Ui::SeenRect{{-1.1F, -0.65F}, {1.1F, -0.25F}}},
      // Its wings, dropped by 0.035 to clear the HUD that keeps its links in sight, would come down onto the sign
      // just below them; it goes aside instead, the shorter way.
      {"dropped onto its own sign, aside",
       {{0.2F, 0, 2}},
       -1,
       {{1, -1}},
       Ui::SeenRect{{-0.1F, 0.06F}, {0.6F, 0.5F}},
       false,
       {},
       Ui::SeenRect{{-0.02F, -0.12F}, {0.2F, -0.08F}}},
  };
  Object& link = hudArea->Owner().AddChild("Link");
  Object& ownSign = AddObject("Sign");
  ownSign.Add<Element>();
  PlaceAhead(ownSign, {{-5, -5}, {-4.9F, -4.9F}});
  for (const auto& test : cases) {
    drones.clear();
    for (const Vec3& place : test.places) AddDrone(place);
    if (test.focused >= 0) drones[test.focused].clearance->focused = true;
    if (test.hud) PlaceAhead(hudArea->Owner(), *test.hud);
    hudArea->KeepInSight(link, !test.hudFades);
    if (test.belt) PlaceAhead(*beltColumn, *test.belt);
    if (test.sign) {
      PlaceAhead(ownSign, *test.sign);
      drones[0].clearance->keptClear = {ownSign};
      RunFor(2s);
      for (const auto& wing : drones[0].clearance->wings) {
        EXPECT_FALSE(Ui::Seen(Head(), *wing)->Intersects(*test.sign)) << test.name;
      }
    }
    RunFor(2s);
    ExpectApartAndInView();
    ExpectLeadersClear(test.name);
    const auto sign = [](float along) { return std::abs(along) < 1e-3F ? 0 : (along < 0 ? -1 : 1); };
    for (std::size_t i = 0; i < drones.size(); ++i) {
      const Vec2 moved = Moved(drones[i]);
      EXPECT_EQ(std::pair(sign(moved.x), sign(moved.y)), test.moved[i])
          << test.name << ", drone " << i << " moved by " << moved.x << ", " << moved.y;
      EXPECT_EQ(drones[i].leader->IsActiveInHierarchy(), test.moved[i] != std::pair(0, 0))
          << test.name << ", drone " << i;
    }
    EXPECT_EQ(hudArea->IsYielding(), test.hud && test.hudFades) << test.name;
    // Nothing moves further while the drones stand still.
    std::vector<Vec2> before;
    for (const Drone& drone : drones) before.push_back(Moved(drone));
    RunFor(1s);
    for (std::size_t i = 0; i < drones.size(); ++i) {
      EXPECT_NEAR(glm::distance(Moved(drones[i]), before[i]), 0, 1e-4F) << test.name << ", drone " << i;
    }
    for (const Drone& drone : drones) drone.content->Destroy();
    hudArea->Owner().SetLocalPosition({-3, 0.3F, 1});
    beltColumn->SetLocalPosition({-5, -0.4F, 1});
    ownSign.SetLocalPosition({-5, -5, 1});
    RunFrames();
  }
}

// The focus moves from one drone to the other and back: the panels swap, and each comes back to its drone. A drone
// that leaves lets the others come back.
TEST_F(PanelLayoutTest, PanelsFollowTheFocusAndComeBackWhenADroneLeaves) {
  Drone& left = AddDrone({-0.5F, 0, 2});
  Drone& right = AddDrone({0.5F, 0, 2});
  Drone& middle = AddDrone({0, 0, 1.7F});
  RunFor(2s);
  EXPECT_LT(Moved(left).x, -0.1F);
  EXPECT_GT(Moved(right).x, 0.1F);
  EXPECT_NEAR(glm::length(Moved(middle)), 0, 1e-3F);

  left.clearance->focused = true;
  RunFor(2s);
  ExpectApartAndInView();
  EXPECT_NEAR(glm::length(Moved(left)), 0, 1e-3F);
  EXPECT_GT(Moved(middle).x, 0.1F);

  left.clearance->focused = false;
  middle.clearance->focused = true;
  RunFor(2s);
  EXPECT_NEAR(glm::length(Moved(middle)), 0, 1e-3F);
  EXPECT_LT(Moved(left).x, -0.1F);

  middle.content->Destroy();
  RunFor(2s);
  ExpectApartAndInView();
  for (const Drone* drone : {&left, &right}) {
    EXPECT_NEAR(glm::length(Moved(*drone)), 0, 1e-3F);
    EXPECT_FALSE(drone->leader->IsActiveInHierarchy());
  }
}

// In a narrow view two drones one behind the other leave no room to either side: the far one's panel rises above the
// near one, or, where that would take it under a corner of the HUD, goes below.
TEST_F(PanelLayoutTest, WithoutRoomToTheSidesAPanelGoesAboveOrElseBelow) {
  Camera::Main().fieldOfViewDeg = 40;
  Camera::Main().aspect = 1;
  Drone& far = AddDrone({0.02F, 0, 2.4F});
  AddDrone({0, 0, 2});
  RunFor(2s);
  EXPECT_NEAR(Moved(far).x, 0, 1e-3F);
  // Its wings are 0.125 high in view, the near one's 0.15.
  EXPECT_NEAR(Moved(far).y, 0.0625F + 0.075F + 0.01F, 1e-3F);
  EXPECT_TRUE(far.leader->IsActiveInHierarchy());

  // Up and to the right, where the far panel's right wing would rise into it.
  hudArea->Owner().SetLocalPosition({0.15F, 0.3F, 1});
  RunFor(2s);
  EXPECT_NEAR(Moved(far).y, -0.0625F - 0.075F - 0.01F, 1e-3F);
  EXPECT_FALSE(hudArea->IsYielding());
}

// Two drones one behind the other in a narrow view, the near one's panel hemmed in on all four sides by columns of the
// HUD that keep something in sight: every place clear of it lies under one of them, and the far one's panel, finding
// no room, stays at its drone rather than lie over what they keep in sight.
TEST_F(PanelLayoutTest, APanelWithNoRoomAnywhereStaysOffWhatTheHudKeepsInSight) {
  Camera::Main().fieldOfViewDeg = 40;
  Camera::Main().aspect = 1;
  Drone& far = AddDrone({0.02F, 0, 2.4F});
  Drone& near = AddDrone({0, 0, 2});
  // The near panel reaches 0.2 to either side and 0.075 up and down, in view; each column stands 0.05 from it.
  PlaceAhead(hudArea->Owner(), {{-3, 0.125F}, {3, 3}});
  hudArea->KeepInSight(hudArea->Owner().AddChild("Link"));
  std::vector<Ref<Ui::HudArea>> columns{hudArea};
  for (const Ui::SeenRect& rect : {Ui::SeenRect{{-3, -3}, {3, -0.125F}}, Ui::SeenRect{{-3, -0.125F}, {-0.25F, 0.125F}},
                                   Ui::SeenRect{{0.25F, -0.125F}, {3, 0.125F}}}) {
    Object& column = Head().AddChild("Column");
    column.Add<Element>();
    auto& area = column.Add<Ui::HudArea>();
    area.KeepInSight(column.AddChild("Kept"));
    PlaceAhead(column, rect);
    columns.emplace_back(area);
  }
  RunFor(2s);
  EXPECT_NEAR(glm::length(Moved(near)), 0, 1e-3F);
  for (const Drone* drone : {&far, &near}) {
    for (const auto& wing : drone->clearance->wings) {
      const auto seen = Ui::Seen(Head(), *wing);
      ASSERT_TRUE(seen);
      for (const auto& column : columns) {
        EXPECT_FALSE(seen->Intersects(*Ui::Seen(Head(), column->Owner())))
            << "moved by " << Moved(*drone).x << ", " << Moved(*drone).y;
      }
    }
  }
}

// A panel that keeps clear of the signs in the world moves off one that comes to lie under it in view, and back once it
// has gone; a panel that does not keep clear of them leaves its own be.
TEST_F(PanelLayoutTest, APanelThatKeepsClearOfSignsMovesOffOneInView) {
  Drone& drone = AddDrone({0.2F, 0, 2});
  Drone& other = AddDrone({0.2F, -0.8F, 2});
  drone.clearance->keepsClearOfSigns = true;
  const auto addSign = [this] {
    Object& sign = AddObject("Sign");
    sign.Add<Element>();
    sign.Add<Ui::KeptClearSign>();
    PlaceAhead(sign, {{3, 0}, {3.1F, 0.1F}});  // far out of view
    return Ref(sign);
  };
  const Ref<Object> sign = addSign();
  const Ref<Object> otherSign = addSign();
  RunFor(2s);
  EXPECT_NEAR(glm::length(Moved(drone)), 0, 1e-3F);

  // Each over the left wing, which reaches from -0.1 to 0.05 in view.
  const Ui::SeenRect over{{-0.05F, -0.02F}, {0, 0.02F}};
  PlaceAhead(*sign, over);
  PlaceAhead(*otherSign, {{-0.05F, -0.42F}, {0, -0.38F}});
  RunFor(2s);
  ExpectApartAndInView();
  EXPECT_GT(glm::length(Moved(drone)), 0.01F);
  for (const auto& wing : drone.clearance->wings) EXPECT_FALSE(Ui::Seen(Head(), *wing)->Intersects(over));
  EXPECT_NEAR(glm::length(Moved(other)), 0, 1e-3F);

  sign->Destroy();
  RunFor(2s);
  EXPECT_NEAR(glm::length(Moved(drone)), 0, 1e-3F);
}

// A drone behind another, whose panel rises over the near one's, with a pilot's or a home's badge in the world over the
// far drone: where the badge lies on the way up to the panel, or beside the drone where the line up would begin, the
// panel goes below instead, so that its line does not cross the badge; where it lies under the risen panel alone, the
// panel stands over it as it would without it. The risen panel stands square over its drone, so that its line may end
// at either wing: where the badge lies on the way up to one of them alone, the line ends at the other.
TEST_F(PanelLayoutTest, APanelsLineToItsDroneKeepsOffABadgeThatThePanelMayStandOver) {
  const struct {
    const char* name;
    Ui::SeenRect badge;
    bool rises;
  } cases[] = {
      {"on the way up to either wing", {{-0.03F, 0.04F}, {0.04F, 0.06F}}, false},
      {"on the way up to one wing", {{-0.02F, 0.04F}, {0, 0.06F}}, true},
      // As a pilot's badge stands by a drone on the ground: the line up would begin on it.
      {"beside the drone, where the line up begins", {{-0.012F, 0.014F}, {0.022F, 0.034F}}, false},
      {"under the risen panel", {{-0.08F, 0.11F}, {-0.055F, 0.135F}}, true},
  };
  for (const auto& test : cases) {
    drones.clear();
    Drone& far = AddDrone({0.02F, 0, 4});
    AddDrone({0, 0, 2});
    far.clearance->keepsClearOfDrones = true;
    Object& badge = AddObject("Badge");
    badge.Add<Element>();
    badge.Add<CrossedByNoLeader>();
    PlaceAhead(badge, test.badge);
    RunFor(2s);
    EXPECT_EQ(Moved(far).y > 0.1F, test.rises) << test.name << ": moved by " << Moved(far).x << ", " << Moved(far).y;
    ASSERT_TRUE(far.leader->IsActiveInHierarchy()) << test.name;
    const LineRenderer& line = far.clearance->leader->Core();
    const auto seen = [&](const Vec3& point) {
      const Vec3 at = Head().InverseTransformPoint(line.Owner().TransformPoint(point));
      return Vec2(at) / at.z;
    };
    const Vec2 from = seen(line.points.front());
    const Vec2 to = seen(line.points.back());
    constexpr int kSteps = 200;
    for (int k = 0; k <= kSteps; ++k) {
      const Vec2 point = glm::mix(from, to, static_cast<float>(k) / kSteps);
      ASSERT_FALSE(glm::all(glm::greaterThan(point, test.badge.min)) && glm::all(glm::lessThan(point, test.badge.max)))
          << test.name << ": the line crosses the badge";
    }
    for (const Drone& drone : drones) drone.content->Destroy();
    badge.Destroy();
    RunFrames();
  }
}

// The panel that rises square over its drone, behind a nearer one, may point at its drone from either wing. Where a
// badge lies on the way up to one of them, its line ends at the other; it keeps ending there once the badge has gone,
// rather than turn to the wing it would have taken first; and where that wing's end would leave the view, as the drones
// move to the view's edge, it ends at the other wing, in view, rather than not at all.
TEST_F(PanelLayoutTest, ARisenPanelsLineKeepsToTheWingItFoundClearWhileThatEndsInView) {
  Drone& far = AddDrone({0.02F, 0, 4});
  Drone& near = AddDrone({0, 0, 2});
  far.clearance->keepsClearOfDrones = true;
  Object& badge = AddObject("Badge");
  badge.Add<Element>();
  badge.Add<CrossedByNoLeader>();
  PlaceAhead(badge, {{-0.02F, 0.04F}, {0, 0.06F}});
  // Which way the line runs, from the drone's end: to the right wing or the left.
  const auto toTheRight = [&]() -> std::optional<bool> {
    const auto line = SeenLeader(far);
    if (!line) return std::nullopt;
    return line->second.x > line->first.x;
  };
  RunFor(2s);
  ASSERT_GT(Moved(far).y, 0.1F);
  EXPECT_EQ(toTheRight(), true) << "past the badge";
  badge.Destroy();
  RunFor(1s);
  EXPECT_EQ(toTheRight(), true) << "once the badge has gone";
  // Both move right by as much in view, until the right wing's end lies past the view's edge.
  for (const float by : {0.99F, 1.0F, 1.01F, 1.02F}) {
    far.content->SetPosition({(0.02F + by) * 4, 0, 4});
    near.content->SetPosition({by * 2, 0, 2});
    RunFor(1s);
    EXPECT_GT(Moved(far).y, 0.1F) << by;
    EXPECT_EQ(toTheRight(), false) << "at the view's edge, moved by " << by;
  }
}

// Thirty-two drones crowd the view and drift for three seconds: a row of six abreast, the rest scattered at several
// distances, some under the HUD's columns (one that keeps its links in sight, one that fades) and over the belt, one in
// focus and then another, a few keeping clear of signs. Where the layout puts each panel at each second is what it
// found for this scene when recorded, to within a tenth of a pixel: a layout made faster must not lay out otherwise.
// Where a panel found no room for its line to its drone to keep clear, the line is not drawn: no line crosses a panel
// or another line, and no panel is seen over another.
TEST_F(PanelLayoutTest, ACrowdedViewIsLaidOutAsItWasRecorded) {
  constexpr std::size_t kDrones = 32;
  // Where the layout puts each drone's panel from where it would stand alone, in view, at 1, 2 and 3 s.
  constexpr std::array<std::array<float, 6>, kDrones> kRecorded{{
      {0, 0, 0, 0, 0, 0},
      {0.15439F, 0, 0.75211F, 0, -0.32828F, 0},
      {0, 0.16108F, 0, 0.09681F, 0.01250F, 0.06424F},
      {0, 0.25926F, 0, 0.27738F, 0, -0.14382F},
      {0, -0.14020F, 0, -0.09217F, 0, 0.28026F},
      {0.13894F, 0.09461F, 0.01838F, 0.12703F, 0, -0.07515F},
      {0, 0, 0, 0, 0, 0},
      {0.31164F, -0.08734F, 0.30726F, -0.06399F, 0.30498F, -0.08643F},
      {-0.61325F, 0, -0.68491F, 0, 1.00449F, 0},
      {0, 0, 0, 0, 0, 0},
      {0.00440F, 0, 0.00440F, 0, 0.00440F, 0},
      {-0.21246F, -0.11512F, -0.19832F, -0.10652F, 0.09223F, 0.01413F},
      {-0.12555F, -0.04601F, 0.12391F, 0.03906F, 0, 0.12165F},
      {0, 0, 0, -0.02300F, 0, -0.02300F},
      {-0.00556F, 0, 0, -0.02483F, -0.01410F, -0.03883F},
      {0, 0.16992F, 0.08538F, 0.13359F, 0, 0.12193F},
      {0, 0, 0.01419F, 0, 0, 0},
      {-0.23364F, 0, 0, 0, 1.47047F, 0},
      {0, -0.03311F, 0, -0.04798F, 0, -0.02522F},
      {0, 0.10167F, 0, 0.10891F, 0, 0.07798F},
      {0.19102F, -0.00050F, 0, 0, 0, 0},
      {-0.00349F, -0.03828F, 0, 0.05152F, 0, 0.06170F},
      {-0.13743F, -0.00249F, -0.18515F, -0.00249F, 0, 0.14807F},
      {0.63084F, 0, -0.12024F, 0.03852F, 0.76484F, 0},
      {0, -0.02459F, 0, -0.01552F, 0, -0.05937F},
      {-2.04581F, 0, 0.90719F, 0, 0.22672F, 0},
      {-1.14852F, 0, -1.08869F, 0, 1.67277F, 0},
      {-0.04031F, 0.00717F, 0, 0.15826F, 0, 0.14442F},
      {-0.94893F, -0.03758F, -0.99991F, -0.00779F, 1.69000F, 0},
      {0, 0.10448F, 0, 0.10783F, 0, 0.04342F},
      {-1.75423F, 0, 0.32745F, 0, 0.59903F, 0},
      {-0.53724F, 0, 1.49023F, 0, -0.37393F, 0},
  }};
  PlaceAhead(hudArea->Owner(), {{0.35F, 0.3F}, {1.0F, 0.55F}});
  hudArea->KeepInSight(hudArea->Owner().AddChild("Link"));
  Object& fading = Head().AddChild("Fading HUD area");
  fading.Add<Element>();
  fading.Add<Ui::HudArea>();
  PlaceAhead(fading, {{-1.0F, 0.3F}, {-0.4F, 0.5F}});
  PlaceAhead(*beltColumn, {{-0.3F, -0.58F}, {0.3F, -0.4F}});
  Object& sign = AddObject("Sign");
  sign.Add<Element>();
  sign.Add<Ui::KeptClearSign>();
  PlaceAhead(sign, {{0.1F, -0.05F}, {0.14F, -0.01F}});
  Object& ownSign = AddObject("Own sign");
  ownSign.Add<Element>();
  PlaceAhead(ownSign, {{-0.5F, 0.12F}, {-0.46F, 0.16F}});

  // In view, and how far ahead.
  std::vector<Vec3> seen;
  std::uint32_t state = 12345;
  const auto random = [&state](float from, float to) {
    state = state * 1664525U + 1013904223U;
    return from + (to - from) * static_cast<float>(state >> 8) / static_cast<float>(1U << 24);
  };
  for (std::size_t i = 0; i < 6; ++i) seen.emplace_back(-0.3F + 0.12F * static_cast<float>(i), 0.05F, 2.5F);
  while (seen.size() < kDrones) {
    const float x = random(-0.9F, 0.9F);
    const float y = random(-0.4F, 0.4F);
    seen.emplace_back(x, y, random(2, 4.5F));
  }
  const auto place = [&seen](std::size_t i, float t) {
    const auto phase = static_cast<float>(i);
    const Vec3& at = seen[i];
    const Vec2 inView = Vec2(at) + Vec2(0.15F * std::sin(0.7F * t + phase), 0.05F * std::cos(0.9F * t + 2 * phase));
    return Vec3(inView * at.z, at.z);
  };
  for (std::size_t i = 0; i < kDrones; ++i) AddDrone(place(i, 0));
  drones[9].clearance->focused = true;
  drones[1].clearance->keptClear = {ownSign};
  for (const std::size_t i : {2, 3, 7}) drones[i].clearance->keepsClearOfSigns = true;

  const int framesASecond = static_cast<int>(std::lround(1 / Time::kFixedDelta));
  int frame = 0;
  for (std::size_t second = 0; second < 3; ++second) {
    if (second == 1) {
      drones[9].clearance->focused = false;
      drones[20].clearance->focused = true;
    }
    for (int f = 0; f < framesASecond; ++f) {
      const float t = static_cast<float>(++frame) * Time::kFixedDelta;
      for (std::size_t i = 0; i < kDrones; ++i) drones[i].content->SetPosition(place(i, t));
      RunFrames();
    }
    ExpectLeadersClear(("at " + std::to_string(second + 1) + " s").c_str());
    ExpectNoneSeenOverAnother(("at " + std::to_string(second + 1) + " s").c_str());
    for (std::size_t i = 0; i < kDrones; ++i) {
      const Vec2 laid = drones[i].clearance->LaidOffset();
      EXPECT_NEAR(laid.x, kRecorded[i][2 * second], 1e-4F) << "drone " << i << " at " << second + 1 << " s";
      EXPECT_NEAR(laid.y, kRecorded[i][2 * second + 1], 1e-4F) << "drone " << i << " at " << second + 1 << " s";
    }
  }
}

// Sixty drones crowd the view for three seconds. Twelve come in pairs, a near drone drifting by less than a pixel a
// frame into the panel of a far one that stands still beside it, which must give way though it has not moved itself,
// however little the near one moves in each frame; the others dart about, too many to find room in view. At no frame
// is a wing of one panel seen over a wing of another.
TEST_F(PanelLayoutTest, NoPanelIsSeenOverAnotherInAnyFrameOfACrowdedMovingView) {
  PlaceAhead(hudArea->Owner(), {{0.35F, 0.3F}, {1.0F, 0.55F}});
  hudArea->KeepInSight(hudArea->Owner().AddChild("Link"));
  PlaceAhead(*beltColumn, {{-0.3F, -0.58F}, {0.3F, -0.4F}});
  // Where each drone starts in view, how far ahead, and how it moves in view in a frame, or darts about.
  struct Moving {
    Vec3 at;
    float drift = 0;
    bool darts = false;
  };
  std::vector<Moving> moving;
  for (const float y : {-0.3F, -0.05F, 0.2F}) {
    for (const float side : {-1.0F, 1.0F}) {
      // At 2 m a panel is 0.4 across in view, at 3 m 0.27: the far one stands 0.02 clear of the near one.
      const float x = side * 0.75F;
      moving.push_back({{x, y, 2}, -side * 0.0008F});
      moving.push_back({{x - side * (0.2F + 0.133F + 0.02F), y, 3}});
    }
  }
  std::uint32_t state = 777;
  const auto random = [&state](float from, float to) {
    state = state * 1664525U + 1013904223U;
    return from + (to - from) * static_cast<float>(state >> 8) / static_cast<float>(1U << 24);
  };
  while (moving.size() < 60)
    moving.push_back({{random(-0.9F, 0.9F), random(-0.4F, 0.4F), random(2.5F, 4.5F)}, 0, true});
  const auto place = [&moving](std::size_t i, int frame) {
    const Moving& drone = moving[i];
    const auto t = static_cast<float>(frame) * Time::kFixedDelta;
    const auto phase = static_cast<float>(i);
    const Vec2 inView = drone.darts
                            ? Vec2(drone.at) + Vec2(0.3F * std::sin(2 * t + phase), 0.1F * std::cos(3 * t + phase))
                            : Vec2(drone.at) + Vec2(drone.drift * static_cast<float>(frame), 0);
    return Vec3(inView * drone.at.z, drone.at.z);
  };
  for (std::size_t i = 0; i < moving.size(); ++i) AddDrone(place(i, 0));
  drones[0].clearance->focused = true;

  // What of each wing is seen.
  const float halfHeight = std::tan(glm::radians(30.0F));
  const Ui::SeenRect view{-Vec2(halfHeight * 16 / 9, halfHeight), Vec2(halfHeight * 16 / 9, halfHeight)};
  std::vector<std::vector<Ui::SeenRect>> seen(drones.size());
  std::size_t outOfView = 0;
  const int frames = 3 * static_cast<int>(std::lround(1 / Time::kFixedDelta));
  for (int frame = 1; frame <= frames; ++frame) {
    for (std::size_t i = 0; i < drones.size(); ++i) drones[i].content->SetPosition(place(i, frame));
    RunFrames();
    outOfView = 0;
    for (std::size_t i = 0; i < drones.size(); ++i) {
      seen[i].clear();
      for (const auto& wing : drones[i].clearance->wings) {
        const Ui::SeenRect rect = *Ui::Seen(Head(), *wing);
        const Ui::SeenRect within{glm::max(rect.min, view.min), glm::min(rect.max, view.max)};
        if (within.min.x < within.max.x && within.min.y < within.max.y) seen[i].push_back(within);
      }
      outOfView += seen[i].empty() ? 1 : 0;
    }
    for (std::size_t i = 0; i < drones.size(); ++i) {
      for (std::size_t j = i + 1; j < drones.size(); ++j) {
        for (const Ui::SeenRect& wing : seen[i]) {
          for (const Ui::SeenRect& other : seen[j]) {
            ASSERT_FALSE(wing.Intersects(other)) << "drones " << i << " and " << j << " at frame " << frame;
          }
        }
      }
    }
  }
  // The near drones have drifted by far more than the stillness in all, and pushed the far ones along; some panels
  // found no room in view.
  for (std::size_t i = 1; i < 12; i += 2) EXPECT_GT(std::abs(drones[i].clearance->LaidOffset().x), 0.05F) << i;
  EXPECT_GT(outOfView, 0U);
}

// A drone drifts to the right into the panel beside it, which the layout pushes on a little further every frame: that
// panel, gliding after where the layout puts it, would trail into the drifting one's wings. It goes at once wherever
// its way would cross them, so that at no frame does one panel lie over the other; where its way is clear, it glides.
TEST_F(PanelLayoutTest, APanelPushedAlongNeverTrailsIntoThePanelThatPushesIt) {
  Drone& pusher = AddDrone({0, 0, 2});
  Drone& pushed = AddDrone({1.1F, 0, 2.2F});
  RunFor(1s);
  ASSERT_NEAR(glm::length(pushed.clearance->LaidOffset()), 0, 1e-6F);
  const auto expectApart = [&](int frame) {
    for (const auto& wing : pusher.clearance->wings) {
      for (const auto& other : pushed.clearance->wings) {
        EXPECT_FALSE(Ui::Seen(Head(), *wing)->Intersects(*Ui::Seen(Head(), *other))) << "frame " << frame;
      }
    }
  };
  // A hundredth of the view's height a frame, for a third of a second.
  for (int frame = 1; frame <= 24; ++frame) {
    pusher.content->SetPosition({0.02F * static_cast<float>(frame), 0, 2});
    RunFrames();
    expectApart(frame);
  }
  ASSERT_GT(pushed.clearance->LaidOffset().x, 0.1F);
  RunFor(1s);
  // Back by a little at once: the pushed panel follows it back, gliding, over ground that is clear.
  const float before = Moved(pushed).x;
  pusher.content->SetPosition({0.48F - 0.1F, 0, 2});
  RunFrames();
  const float target = pushed.clearance->LaidOffset().x;
  ASSERT_LT(target, before - 0.02F);
  EXPECT_GT(Moved(pushed).x, target + 0.01F);
  for (int frame = 1; frame <= 72; ++frame) {
    RunFrames();
    expectApart(frame);
  }
  EXPECT_NEAR(Moved(pushed).x, target, 1e-3F);
}

// A far panel that moves well aside, clear of a near one, lands clear of it though its wings lean back and turn, as
// those of a panel off to one side do, seen from a head tilted down: each corner of such a wing stands at a depth of
// its own and moves by its own share of the move, and the edge it lands at is made by the corner that the move leaves
// outermost.
TEST_F(PanelLayoutTest, APanelMovedFarAsideLandsClearThoughItsWingsTurn) {
  for (const float turn : {-40.0F, 40.0F}) {
    const std::string name = turn > 0 ? "turned left" : "turned right";
    // Near and wide, with no gap between its wings: the far one finds room only well aside.
    Drone& near = AddDrone({0, 0, 0.5F});
    near.clearance->focused = true;
    for (const auto& wing : near.clearance->wings) {
      wing->SetLocalPosition({wing->LocalPosition().x > 0 ? 0.1875F : -0.1875F, 0, 0});
      wing->Get<Element>()->SetFixedSize({0.375F, 0.45F});
    }
    Drone& far = AddDrone({0.8F, 0, 4});
    for (const auto& wing : far.clearance->wings) wing->SetLocalRotation(Euler(50, turn, 0));
    RunFor(1s);
    EXPECT_GT(glm::length(Moved(far)), 0.4F) << name << ": moved by " << Moved(far).x << ", " << Moved(far).y;
    ExpectNoneSeenOverAnother(name.c_str());
    for (const Drone& drone : drones) drone.content->Destroy();
    drones.clear();
    RunFrames();
  }
}

// A drone 20 m off, whose panel is as large in view as one at 2 m and whose brackets, sight lines and all, stand
// between its wings, spread wide for them: its wings lie over those of a nearer drone's panel to its left, which is
// in focus and too tall to pass over or under. It moves aside to the right, past its own drone, and lands clear of the
// brackets' sight lines, which reach out beyond their arcs, as well as of the arcs.
TEST_F(PanelLayoutTest, APanelMovedAsidePastItsOwnDroneKeepsClearOfItsSightLines) {
  Drone& near = AddDrone({0, 0, 2});
  near.clearance->focused = true;
  for (const auto& wing : near.clearance->wings) wing->Get<Element>()->SetFixedSize({0.3F, 2});
  Drone& far = AddDrone({0.3F * 20, 0, 20});
  far.content->SetLocalScale(10);
  for (const auto& wing : far.clearance->wings) {
    wing->SetLocalPosition({wing->LocalPosition().x > 0 ? 0.4F : -0.4F, 0, 0});
  }
  const DroneIndicatorBrackets& brackets = AddBrackets(far);
  RunFor(2s);
  ExpectApartAndInView();
  std::vector<Ui::SeenRect> lines;
  brackets.SeeLines(Head(), lines);
  ASSERT_EQ(lines.size(), 6);
  EXPECT_GT(Moved(far).x, 0.3F) << "moved by " << Moved(far).x << ", " << Moved(far).y;
  for (const auto& wing : far.clearance->wings) {
    const Ui::SeenRect seen = *Ui::Seen(Head(), *wing);
    for (const Ui::SeenRect& line : lines) {
      EXPECT_FALSE(seen.Intersects(line)) << "a wing from " << seen.min.x << " lies over a line to " << line.max.x;
    }
  }
}

// A panel takes its place from the first frame in which it is seen: a drone that joins where another's panel stands,
// before its wings have ever been laid out, and a wing that is shown again, or fades in, over another panel.
TEST_F(PanelLayoutTest, APanelTakesItsPlaceInTheFrameItIsFirstSeen) {
  Drone& first = AddDrone({0, 0, 2});
  RunFor(1s);
  Drone& joined = AddDrone({0, 0, 2.1F});
  RunFrames();
  ExpectApartAndInView();
  EXPECT_GT(glm::length(Moved(joined)), 0.1F);
  joined.content->Destroy();

  // The first panel's right wing, hidden, stands where the left wing of the panel beside it does.
  Object& right = *first.clearance->wings[1];
  right.SetActive(false);
  Drone& beside = AddDrone({0.5F, 0, 2});
  RunFor(1s);
  ASSERT_NEAR(glm::length(Moved(beside)), 0, 1e-3F);
  right.SetActive(true);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(fmt::format("frame {} shown again", frame));
    RunFrames();
    ExpectApartAndInView();
  }
  EXPECT_GT(Moved(beside).x, 0.1F);

  // Faded out, the wing takes no room, and it takes it again from the frame in which it begins to fade in.
  auto& fade = right.Add<AlphaGroup>();
  fade.alpha = 0;
  RunFor(1s);
  ASSERT_NEAR(glm::length(Moved(beside)), 0, 1e-3F);
  for (int frame = 1; frame <= 8; ++frame) {
    SCOPED_TRACE(fmt::format("frame {} fading in", frame));
    fade.alpha = 0.125F * static_cast<float>(frame);
    RunFrames();
    ExpectApartAndInView();
  }
}

// A symbol in the world that cannot move aside, such as a waypoint, has the area yield while it lies behind it.
TEST_F(HudClearanceTest, AnAreaYieldsToASymbolThatLiesBehindIt) {
  Object& symbol = AddObject("Symbol");
  symbol.Add<Shape>(Vec2(0.2F), Color::Hex(0xFFFFFF), 0.1F);
  symbol.Add<Ui::HudClearance>().panels = {symbol};
  for (const auto& [place, yields] : {std::pair{Vec3(0.6F, 0.6F, 2), true}, std::pair{Vec3(-0.6F, 0.6F, 2), false}}) {
    symbol.SetPosition(place);
    RunFrames(2);
    EXPECT_EQ(hudArea->IsYielding(), yields);
  }
}

TEST_F(IndicatorTest, PanelLeavesTheDroneOnlyWhenItMayAndTheUserLooksAway) {
  Start();
  Hover({0, 0, 40});
  const Object& content = *The<DroneIndicatorDetachablePanel>().distanceAndScalingTransform;
  const auto look = [this](float yawDeg) {
    Head().SetRotation(Euler(0, yawDeg, 0));
    RunFor(3s);
  };
  look(80);
  EXPECT_THAT(content.Position(), IsNear({0, 0, 40}));
  Services::Send(DronePanelCanDetachEvent(true));
  look(85);
  look(90);
  EXPECT_NEAR(Length(content.Position()), 10, 0.01);
  EXPECT_NEAR(Heading(content.Position()), 90, 15);
  Services::Send(DronePanelCanDetachEvent(false));
  RunFor(1s);
  EXPECT_THAT(content.Position(), IsNear({0, 0, 40}));
}

TEST_F(IndicatorTest, ACoveredStatusColumnFadesButKeepsItsWarningsAndLinksInSight) {
  Start();
  const auto& column = *Find("Status area").Get<Ui::HudArea>();
  // The warning icons, the link icons and the lines that tell of a lost link.
  std::vector<const Object*> kept;
  for (const char* name : {"Warning icon high", "Warning icon medium", "Warning icon low", "Drone link",
                           "Controller link", "Network link", "Internet link"}) {
    kept.push_back(&Find(name));
  }
  for (const auto* alert : scene.Root().AllInChildren<ConnectionAlertTextReactor>())
    kept.push_back(&alert->text->Owner());
  ASSERT_EQ(kept.size(), 11);
  const auto keptAlphas = [&kept] {
    std::vector<float> alphas;
    for (const Object* object : kept) alphas.push_back(GroupAlpha(*object));
    return alphas;
  };

  // A symbol in the world that cannot move aside, such as a waypoint, lies behind the column; a drone's panel would
  // keep clear of it.
  const auto seen = Ui::Seen(Head(), column.Owner());
  ASSERT_TRUE(seen);
  Object& symbol = scene.Root().AddChild("Symbol");
  symbol.Add<Shape>(Vec2(0.1F), kWhite);
  symbol.Add<Ui::HudClearance>().panels = {symbol};
  symbol.SetPosition({(seen->min + seen->max), 2});
  RunFor(1s);
  ASSERT_TRUE(column.IsYielding());
  EXPECT_NEAR(GroupAlpha(Find("Status panel")), Ui::HudArea::kYieldedAlpha, 1e-4F);
  EXPECT_NEAR(GroupAlpha(Find("Small compass")), Ui::HudArea::kYieldedAlpha, 1e-4F);
  EXPECT_THAT(keptAlphas(), Each(FloatEq(1)));

  symbol.SetPosition({0, -1, 2});
  RunFor(1s);
  EXPECT_FALSE(column.IsYielding());
  EXPECT_FLOAT_EQ(GroupAlpha(Find("Status panel")), 1);
  EXPECT_THAT(keptAlphas(), Each(FloatEq(1)));
}

// A drone that climbs up through the top right of the view and comes down again, as one that takes off in the demo
// does: its panel lies over the warning and link icons, which stay in sight, at no frame of the way. The rest of the
// column gives way only to the drone's brackets and its lines, while they pass behind it, never to the panel.
TEST_F(IndicatorTest, ADronesPanelKeepsClearOfTheLinksAsItsDroneClimbsPastThemAndBack) {
  Start();
  std::vector<const Object*> kept;
  for (const char* name : {"Warning icon high", "Warning icon medium", "Warning icon low", "Drone link",
                           "Controller link", "Network link", "Internet link"}) {
    kept.push_back(&Find(name));
  }
  const std::array wings{&Find("Flight wing"), &Find("Payload wing")};
  const auto& column = *Find("Status area").Get<Ui::HudArea>();
  const auto climb = [&](float from, float to) {
    constexpr float kMetresPerSecond = 8;
    const float step = (to > from ? 1.0F : -1.0F) * kMetresPerSecond * Time::Delta();
    for (float y = from; (to - y) * step > 0; y += step) {
      Hover({18, y, 40});
      for (const Object* wing : wings) {
        const auto seen = Ui::Seen(Head(), *wing);
        ASSERT_TRUE(seen);
        for (const Object* icon : kept) {
          const auto at = Ui::Seen(Head(), *icon);
          if (at && icon->IsActiveInHierarchy()) {
            ASSERT_FALSE(seen->Intersects(*at)) << wing->Name() << " over " << icon->Name() << " at " << y << " m";
          }
        }
      }
      if (column.IsYielding()) {
        // Seen from the head, no wing meets the column, and the drone's brackets or one of its lines pass behind it.
        const auto area = Ui::Seen(Head(), column.Owner());
        ASSERT_TRUE(area);
        for (const Object* wing : wings) {
          ASSERT_FALSE(Ui::Seen(Head(), *wing)->Intersects(*area)) << wing->Name() << " at " << y << " m";
        }
        ASSERT_TRUE(LineBehind(*area)) << y << " m";
      }
    }
  };
  Hover({18, 0, 40});
  RunFor(1s);
  climb(0, 30);
  climb(30, 0);
}

// A drone up to the left, behind the feed, whose panel moves elsewhere, as panels that rise together leap: the feed
// does not come back over the drone's brackets, but gives way to them as it did to the panel.
TEST_F(IndicatorTest, TheFeedDoesNotComeBackOverADroneWhosePanelHasMovedOn) {
  Start();
  Services::Send(StatusMessageEvent(StatusMessageID::Internet, "Ready", static_cast<int>(WarningType::Low)));
  RunFor(150ms);  // the feed is composed ten times a second
  const auto& column = *Find("Feed area").Get<Ui::HudArea>();
  const auto feed = Ui::Seen(Head(), column.Owner());
  ASSERT_TRUE(feed);
  const Vec3 behind = Head().TransformDirection(glm::normalize(Vec3((feed->min + feed->max) / 2.0F, 1)));
  Hover(Head().Position() + behind * 40.0F);
  RunFor(1s);
  ASSERT_TRUE(column.IsYielding());
  for (auto* anchor : scene.Root().AllInChildren<DetachablePanelBracketAnchor>()) anchor->Owner().SetActive(false);
  RunFor(1s);
  EXPECT_TRUE(column.IsYielding());
  // Once the drone itself has gone from behind it, it comes back.
  Hover({0, 2, 40});
  RunFor(1s);
  EXPECT_FALSE(column.IsYielding());
}

TEST_F(IndicatorTest, ACoveredFeedFadesUnlessItShowsACautionOrAWarning) {
  Start();
  const Object& feed = Find("Feed panel");
  const auto say = [this](std::string text, WarningType level) {
    Services::Send(StatusMessageEvent(StatusMessageID::Internet, std::move(text), static_cast<int>(level)));
    RunFor(150ms);  // the feed is composed ten times a second
  };
  const auto isFaded = [&] { return std::abs(GroupAlpha(feed) - Ui::HudArea::kYieldedAlpha) < 1e-4F; };
  // Up to the left, where the drone's panel lies behind the feed.
  Hover({-22, 16, 40});
  say("Ready", WarningType::Low);
  RunFor(1s);
  ASSERT_TRUE(Find("Feed area").Get<Ui::HudArea>()->IsYielding());
  EXPECT_TRUE(isFaded());
  for (const WarningType level : {WarningType::Medium, WarningType::High}) {
    say("Strong wind", level);
    EXPECT_FLOAT_EQ(GroupAlpha(feed), 1) << static_cast<int>(level);
    // The same entry comes down to information, and its level's icon goes out with it.
    say("Calm", WarningType::Low);
    EXPECT_FALSE(events.Last<DiagnosticsWarningIconEvent>(level).IsActive);
    RunFor(1s);
    EXPECT_TRUE(isFaded()) << static_cast<int>(level);
  }
  // A caution that the feed's filter leaves out is not shown, so it does not hold the feed either.
  Services::Send(StatusMessageEvent(StatusMessageID::None, "Ready", static_cast<int>(WarningType::Low)));
  Services::Send(ButtonClickEvent(ButtonTarget::WarningFilterBtn));
  say("Strong wind", WarningType::Medium);
  RunFor(1s);
  EXPECT_TRUE(isFaded());
}

// Height and flight come as two series, mostly in one envelope: the drone's instruments hear of each new height once,
// as 0 while the drone has landed, and of nothing when only a repeated flight state comes.
TEST_F(IndicatorTest, AScopedDronesHeightIsToldOnceForEachReadingThatChangesIt) {
  telemetry.Send<IsFlying>(false);
  telemetry.Send<AltitudeAgl>(12);
  Object& scope = scene.Root().AddChild("Drone");
  scope.Add<DroneScope>(Testing::TelemetryFeed::kDroneId);
  const HeightProbe& probe = scope.AddChild("Probe").Add<HeightProbe>();
  RunFrames(1);
  EXPECT_THAT(probe.told, testing::ElementsAre(0));

  telemetry.Send<IsFlying>(true);
  telemetry.Send<AltitudeAgl>(30);
  telemetry.Send<IsFlying>(true);
  telemetry.Send<AltitudeAgl>(30);
  telemetry.Send<AltitudeAgl>(31, Uuid(0xD0, 0x2));
  EXPECT_THAT(probe.told, testing::ElementsAre(0, 12, 30, 30));
}

// An instrument that reads its values now and then, rather than hearing them, reads those of its own drone, however
// many other drones report after it.
TEST_F(IndicatorTest, AScopedInstrumentReadsItsOwnDronesNewestPlace) {
  Object& scope = scene.Root().AddChild("Drone");
  scope.Add<DroneScope>(Testing::TelemetryFeed::kDroneId);
  auto& display = scope.AddChild("Place").Add<DroneLatLongDisplay>();
  const Text& place = *(display.displayTextField = display.Owner().AddChild("Figures").Add<Text>());
  for (const auto& [latitude, shown] : {std::pair(47.1, "47.100000<br>8.250000"), {47.2, "47.200000<br>8.250000"}}) {
    telemetry.Send<DroneLocation>(Location(latitude, 8.25));
    telemetry.Send<DroneLocation>(Location(46, 7), Uuid(0xD0, 0x2));
    RunFor(600ms);
    EXPECT_EQ(place.Get(), shown);
  }
}

// Every height and every sensor reading has the sensed height judged again; what shows it hears only of a change.
TEST_F(IndicatorTest, ASensedHeightTellsOnlyOfJudgementsThatChangeIt) {
  Object& scope = scene.Root().AddChild("Drone");
  scope.Add<DroneScope>(Testing::TelemetryFeed::kDroneId);
  const SensedHeightProbe& probe = scope.AddChild("Probe").Add<SensedHeightProbe>();
  RunFrames(1);
  telemetry.Send<ObservedAltitude>(8);
  telemetry.Send<AltitudeAgl>(30);
  telemetry.Send<ObservedAltitude>(8);
  EXPECT_EQ(probe.changes, 1);
  telemetry.Send<ObservedAltitude>(9);
  EXPECT_EQ(probe.height.Metres(), 9);
  RunFor(7s);
  telemetry.Send<AltitudeAgl>(31);
  EXPECT_EQ(probe.height.Metres(), std::nullopt);
  EXPECT_EQ(probe.changes, 3);
}

TEST_F(IndicatorTest, PerDroneIndicatorTakesOnlyItsOwnFocusAndHeading) {
  UserDataFile::Update([](UserData& data) { data.ExperimentalNewMarkerSystemUsed = true; });
  Start();
  EXPECT_EQ(scene.FindWithTag(kDroneIndicatorTag), nullptr);
  BuildDroneIndicator(stage.worldRoot, AddObject()).id = telemetry.kDroneId;
  RunFrames(2);
  telemetry.Send<DroneAttitude>(Attitude(40, 0, 0));
  telemetry.Send<DroneAttitude>(Attitude(99, 0, 0), Uuid{7, 7});
  EXPECT_TRUE(Reads("40°"));
  Services::Send(IndicatorFocusEvent(telemetry.kDroneId));
  EXPECT_TRUE(IsShown("Frame left"));
  Services::Send(IndicatorFocusEvent(Uuid{7, 7}));
  EXPECT_TRUE(IsShown("Frame top") && !IsShown("Frame left"));
}

// A shed and a tower in one mesh, as a map tile holds its buildings.
class HazardTest : public IndicatorTest {
 protected:
  HazardTest() {
    MeshData town;
    for (const Bounds& box : {Bounds{{3, 0, 45}, {8, 6, 55}}, Bounds{{-30, 0, 45}, {-20, 80, 55}}}) {
      Mat4 place(1);
      place[3] = Vec4(box.Centre(), 1);
      town.Append(Primitives::Box(box.Size()), place);
    }
    Object& tile = AddObject("Tile");
    tile.SetLayer(Layers::Hazard);
    tile.Add<MeshCollider>(BuildCollisionMesh(town.positions, town.indices));
    buildings = tile.Add<MeshRenderer>(Mesh::Create(town));
    buildings->SetEnabled(false);
    Start();
    Services::Send(WorldOriginHeadingEvent(30));
    Services::Send(HazardWarningDistanceSettingEvent(25));
  }

  Ref<Renderer> buildings;
};

TEST_F(HazardTest, MeasuresTheNearestObstacleWhileFlying) {
  Hover({0, 10, 50});
  EXPECT_TRUE(buildings->IsEnabled());
  EXPECT_FALSE(Reads("5.0m"));

  telemetry.Send<IsFlying>(true);
  RunFrames();
  EXPECT_THAT(ShownTexts(), testing::IsSupersetOf({"5.0m", "3.0m", "4.0m"}));
  EXPECT_THAT(Find("Direct label").Position(), IsNear({1.5F, 8, 50}));
  EXPECT_GT(Angle(Find("Direct label").Position(), Find("Vertical label").Position()), 1.8);
  EXPECT_GT(Angle(Find("Vertical label").Position(), Find("Horizontal label").Position()), 1.8);
  EXPECT_GT(The<WarningRipples>().emissionRate, 0);
  EXPECT_THAT(Vec3(GlobalShaderValues().Get<Vec4>("_DroneWorldPosition")), IsNear({0, 10, 50}));
  // A ring sets out in the next frame, and the rings face the user.
  RunFrames();
  const Object& ripples = The<WarningRipples>().Owner();
  EXPECT_THAT(ripples.Forward(), IsNear(*FrontTurn(ripples.Position(), Head().Position()) * kForward));

  Hover({-10, 40, 50});
  EXPECT_TRUE(Reads("10.0m"));
  EXPECT_FALSE(IsShown("Vertical line"));
  EXPECT_EQ(The<WarningRipples>().emissionRate, 0);
  // Once the last ring has faded, nothing turns them any more, however the drone moves.
  RunFor(3s);
  const Quat faded = ripples.LocalRotation();
  Hover({-10, 30, 40});
  EXPECT_EQ(ripples.LocalRotation(), faded);
  const auto ringsShown = [&] {
    return std::ranges::count_if(ripples.AllInChildren<Arc>(), [](const Arc* ring) { return ring->IsEnabled(); });
  };
  EXPECT_EQ(ringsShown(), 0);
  // Rings set out again as soon as the obstacle is close again.
  Hover({0, 10, 50});
  RunFrames();
  EXPECT_EQ(ringsShown(), 1);
  EXPECT_THAT(ripples.Forward(), IsNear(*FrontTurn(ripples.Position(), Head().Position()) * kForward));

  Hover({40, 40, 50});
  EXPECT_FALSE(IsShown("Direct line") || buildings->IsEnabled());
}

TEST_F(HazardTest, SwitchingOffHidesObstaclesUnlessTheBuildingsAreShownAnyway) {
  Hover({0, 10, 50});
  Services::Send(HazardWarningDistanceSettingEvent(-1));
  EXPECT_FALSE(buildings->IsEnabled());
  Services::Send(HazardWarningDistanceSettingEvent(50));
  RunFrames(3);
  EXPECT_TRUE(buildings->IsEnabled());
  Services::Send(WorldSizeBuildingsVisibleEvent(true));
  Hover({400, 10, 50});
  EXPECT_TRUE(buildings->IsEnabled());
}

}  // namespace
}  // namespace Corvendale::Hud
