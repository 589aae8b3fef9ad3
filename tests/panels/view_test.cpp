#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/scene/scene.h"
#include "engine/widgets/widgets.h"
#include "mapkit/globe/tileset.h"
#include "panels/view/proximity_trigger.h"
#include "panels/view/view_modes.h"
#include "panels/view/visibility.h"
#include "services/events/map_events.h"
#include "tests/panels/support/panels_test.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Panels {
namespace {

using namespace Engine;
using Testing::IsNear;

class ViewModesTest : public Testing::PanelsTest {
 public:
  ViewModesTest() {
    drone.SetPosition({10, 30, 40});
    camera.passes = {{.name = "FrustumProjectionDark"}, {.name = "FrustumProjectionVideo"}};
    Launch("Flight");
  }

  void Enter(ViewMode mode) {
    Services::Send(ViewModeChangeEvent(mode));
    RunFrames();
  }

  Camera& camera = Camera::Main();
};

TEST_F(ViewModesTest, EfpvKeepsTheEyeOnTheDroneAndTheBeltWithTheUser) {
  EXPECT_TRUE(terrain.IsHidden());
  user.Click("EFPV View");
  EXPECT_FALSE(terrain.IsHidden());
  EXPECT_FALSE(camera.passthrough);
  EXPECT_EQ(events.Last<ViewpointToggleEvent>().Mode, TrackingMode::FPV);
  drone.SetPosition({-50, 60, 90});
  user.PlaceHead({0.2F, 1.5F, 0}, 0, 0);
  RunFrames();
  EXPECT_THAT(Head().Position(), IsNear(drone.Position()));
  EXPECT_LT(Length(stage.belt.Position() - Head().Position()), 1);

  user.Click("Exit EFPV");
  EXPECT_THAT(Head().Position(), IsNear({0.2F, 1.5F, 0}));
  EXPECT_TRUE(camera.passthrough);
  EXPECT_EQ(camera.background, Background::Color);
  EXPECT_TRUE(IsOn(VisibilityTarget::ToggleMapPanel));
  EXPECT_FALSE(Shows("Exit"));
}

// Waypoints pass through the view as the drone flies: the exit button steps aside from one that comes to lie behind
// it, by little, and comes back once it has gone.
TEST_F(ViewModesTest, TheExitButtonStepsAsideFromAWaypointBehindIt) {
  user.Click("EFPV View");
  RunFor(1s);
  const Object& exit = stage.root.Find("Clear of signs")->Children().front();
  const auto seen = [&] { return Ui::Seen(Head(), exit).value(); };
  const Ui::SeenRect alone = seen();

  // A waypoint's head, about a degree across, 30 m away behind the button's left part.
  constexpr float kMetres = 30;
  const Vec2 behind = alone.min + (alone.max - alone.min) * Vec2(0.3F, 0.5F);
  Object& waypoint = AddObject("Waypoint");
  waypoint.SetPosition(Head().TransformPoint({behind * kMetres, kMetres}));
  waypoint.SetRotation(Head().Rotation());
  waypoint.Add<Shape>(Vec2(0.02F * kMetres), kWhite);
  waypoint.Add<Ui::KeptClearSign>();
  RunFor(1s);
  const Ui::SeenRect aside = seen();
  EXPECT_FALSE(aside.Intersects(Ui::Seen(Head(), waypoint).value()));
  EXPECT_LT(glm::length(aside.min - alone.min), 0.1F) << "about 6 degrees";

  waypoint.SetActive(false);
  RunFor(1s);
  EXPECT_LT(glm::length(seen().min - alone.min), 0.001F);
  EXPECT_LT(glm::length(seen().max - alone.max), 0.001F);
}

TEST_F(ViewModesTest, SkyProjectsAndIsTheSameEachTime) {
  Object& canvas = AddObject("Canvas");
  scene.Root().GetInChildren<ViewModeManager>()->videoCanvas = canvas;
  std::vector<Vec3> eyes;
  for (int round = 0; round < 2; ++round) {
    user.Click("Sky View");
    eyes.push_back(Head().Position());
    EXPECT_EQ(camera.background, Background::SkyBox);
    EXPECT_FALSE(IsOn(VisibilityTarget::ToggleMapPanel));
    EXPECT_THAT(canvas.LocalScale(), IsNear(Vec3(10)));
    user.Click("Video Projection");
    EXPECT_TRUE(camera.IsPassActive("FrustumProjectionVideo"));
    EXPECT_FALSE(camera.IsPassActive("FrustumProjectionDark"));
    user.Click("Video Projection");
    EXPECT_TRUE(camera.IsPassActive("FrustumProjectionDark"));
    EXPECT_FALSE(Shows("Engage Target"));

    user.Click(round == 0 ? "Exit Sky View" : "Normal View");
    EXPECT_FALSE(camera.IsPassActive("FrustumProjectionDark"));
    EXPECT_THAT(canvas.LocalScale(), IsNear(kOne));
    EXPECT_FALSE(Shows("Zoom In"));
    RunFor(600ms);
    EXPECT_TRUE(Shows("Zoom In"));
    EXPECT_FALSE(Shows("Remove Markers"));
  }
  EXPECT_GT(eyes[0].y, 20);
  EXPECT_THAT(eyes[1], IsNear(eyes[0]));
}

TEST_F(ViewModesTest, SkyIsDrawnAfterAFarDroneOverTwoSeconds) {
  Enter(ViewMode::Sky);
  const Vec3 start = PlaySpace().Position();
  drone.SetPosition(WithY(start, 30) + kRight * 250.0F);
  RunFrames(72);
  EXPECT_THAT(PlaySpace().Position(), IsNear(start + kRight * 25.0F, 0.05F));
  RunFor(2s);
  EXPECT_THAT(PlaySpace().Position(), IsNear(start + kRight * 50.0F));
}

// The pull comes before the frame's late work, which looks at where things are seen from the head: the view does not
// move again before the frame is drawn, even in long frames, as on a busy machine, where it moves further in each.
TEST_F(ViewModesTest, TheSkyViewIsPulledAfterAFarDroneBeforeTheFramesLateWork) {
  Enter(ViewMode::Sky);
  const Vec3 start = PlaySpace().Position();
  drone.SetPosition(WithY(start, 30) + kRight * 250.0F);
  Vec3 late{};
  const Subscription look = scene.On(Phase::AfterLateUpdate, [&] { late = PlaySpace().Position(); });
  for (int frame = 0; frame < 10; ++frame) {
    clock.Advance(200ms);
    scene.RunFrame();
    EXPECT_THAT(late, IsNear(PlaySpace().Position(), 1e-4F)) << "in frame " << frame;
  }
  EXPECT_GT(Length(PlaySpace().Position() - start), 10);
}

TEST_F(ViewModesTest, ALockedBeltStaysInItsPlaceInTheRoom) {
  Services::Send(LockButtonControlEvent(false));
  const Vec3 place = stage.belt.Position();
  Enter(ViewMode::EFPV);
  Enter(ViewMode::Normal);
  EXPECT_THAT(stage.belt.Position(), IsNear(place));
}

TEST_F(ViewModesTest, TheBigMapIsAModeThatOnlyItsOwnButtonEnds) {
  // In flight the modes bar has no button of the demo's, and beside the big map none at all: its backing goes too.
  const Object& bar = *stage.modes.Find("Modes");
  EXPECT_TRUE(bar.IsActiveInHierarchy());
  user.Click("Big Map");
  EXPECT_EQ(events.Last<ViewpointToggleEvent>().Mode, TrackingMode::BigMap);
  EXPECT_TRUE(camera.passthrough);
  EXPECT_FALSE(user.CanClick("Sky View"));
  EXPECT_FALSE(bar.IsActiveInHierarchy());
  user.Click("Big Map");
  EXPECT_EQ(events.Last<ViewModeChangeEvent>().ViewMode, ViewMode::Normal);
  EXPECT_TRUE(bar.IsActiveInHierarchy());
}

TEST_F(ViewModesTest, DimmingNeverBringsTheSurroundingsIntoAVirtualView) {
  Services::Send(PassthroughDimmingEvent(1));
  EXPECT_FALSE(camera.passthrough);
  Services::Send(PassthroughDimmingEvent(0.3F));
  EXPECT_TRUE(camera.passthrough);
  EXPECT_FLOAT_EQ(camera.passthroughOpacity, 0.7F);
  Enter(ViewMode::Sky);
  Services::Send(PassthroughDimmingEvent(0.5F));
  EXPECT_FALSE(camera.passthrough);
}

TEST_F(ViewModesTest, AnElementShowsInItsModesUnlessTheDemoForbidsIt) {
  auto& shape = AddObject().Add<Shape>(Vec2(1), kWhite);
  auto& visibility = shape.Owner().Add<ViewModeElementVisibility>();
  visibility.visibleModes = {TrackingMode::SkyView};
  visibility.enabledInDemoMode = false;
  RunFor(200ms);
  EXPECT_FALSE(shape.IsEnabled());
  Enter(ViewMode::Sky);
  RunFor(200ms);
  EXPECT_TRUE(shape.IsEnabled());
  Services::Send(DemoModeControlEvent(DemoModeState::DemoOnPlay));
  visibility.ToggleVisibility();
  RunFor(200ms);
  EXPECT_FALSE(shape.IsEnabled());
}

TEST_F(ViewModesTest, AGlobeThatIsOffInFlightStillShowsForAConnectedDrone) {
  auto& visibility = AddObject().Add<ViewModeGlobeVisibility>();
  visibility.tileset = AddObject().Add<MapKit::Tileset>();
  visibility.setOnlyRendering = visibility.enabledInFlightMode = false;
  visibility.visibleModes = {TrackingMode::FPV};
  for (const DemoModeState state : {DemoModeState::DemoOff, DemoModeState::RealDroneConnected}) {
    Services::Send(DemoModeControlEvent(state));
    Enter(ViewMode::EFPV);
    EXPECT_EQ(visibility.tileset->Owner().IsActiveSelf(), state != DemoModeState::DemoOff);
  }
  Enter(ViewMode::Normal);
  EXPECT_FALSE(visibility.tileset->Owner().IsActiveSelf());
}

TEST_F(ViewModesTest, AFollowerTakesOnlyItsAxes) {
  auto& follower = AddObject().Add<TransformFollower>();
  follower.rotationTarget = drone;
  follower.followRotation = true;
  follower.followXRotation = false;
  follower.rotationOffset = {0, 20, 0};
  drone.SetRotation(Euler(30, 70, 0));
  RunFrames();
  EXPECT_THAT(follower.Owner().Forward(), IsNear(kRight));
}

class ProximityTest : public Testing::UserTest {
 public:
  ProximityTest() {
    button.pressByTouch = false;
    button.Owner().Add<ButtonProximityTrigger>();
    RunFrames(2);
  }

  void Hold(float metresInFront, int frames) {
    user.Touch(button.Owner().Position() + kBack * metresInFront);
    RunFrames(frames);
  }

  Button& button = Widgets::Button(user.AddSlot(), "Go");
  int clicks = 0;
  Subscription counting = button.OnClick.Subscribe([this] { ++clicks; });
};

TEST_F(ProximityTest, ClicksOnceForEachApproachAndNeverInItsFirstFrame) {
  Hold(0.02F, 1);
  EXPECT_EQ(clicks, 0);
  Hold(0.02F, 30);
  Hold(0.035F, 30);
  Hold(0.02F, 5);
  Hold(0.06F, 10);
  Hold(0.02F, 5);
  EXPECT_EQ(clicks, 1);
  Hold(0.06F, 20);
  Hold(0.02F, 5);
  EXPECT_EQ(clicks, 2);
}

TEST_F(ProximityTest, CountsAFingerThatPassesThroughBetweenFramesButNotOnADisabledButton) {
  for (const bool isSelectable : {false, true}) {
    button.SetSelectable(isSelectable);
    Hold(0.08F, 30);
    Hold(-0.08F, 1);
    Hold(0.08F, 1);
    EXPECT_EQ(clicks, isSelectable ? 1 : 0);
  }
}

}  // namespace
}  // namespace Corvendale::Panels
