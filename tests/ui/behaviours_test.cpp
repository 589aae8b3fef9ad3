#include "engine/animation/fade.h"
#include "engine/widgets/widgets.h"
#include "services/events/airspace_events.h"
#include "services/events/demo_events.h"
#include "tests/support/log_capture.h"
#include "tests/ui/support/stage_test.h"
#include "ui/behaviours/animations.h"
#include "ui/behaviours/billboards.h"
#include "ui/behaviours/camera_effects.h"
#include "ui/behaviours/demo_support.h"
#include "ui/behaviours/gaze.h"
#include "ui/behaviours/hud_area.h"
#include "ui/behaviours/scaling.h"
#include "ui/behaviours/switches.h"
#include "ui/scene/panel_parts.h"

namespace Corvendale::Ui {
namespace {

using namespace Engine;
using testing::ElementsAre;
using Testing::IsNear;

class Behaviours : public Testing::StageTest {
 protected:
  Object& At(const Vec3& fromHead) { return scene.Root().AddChild("Object", kHead + fromHead); }

  // The top right column of the HUD, keeping in sight the icons at its top, with a row below them.
  struct Column {
    Object& icons;
    Object& below;
    HudArea& area;
  };
  Column StatusColumn() {
    Object& icons = Widgets::Box(stage.hudStatus, {0.2F, 0.04F}, "Icons");
    Object& below = Widgets::Box(stage.hudStatus, {0.26F, 0.1F}, "Below the icons");
    auto& area = *stage.hudStatus.Get<HudArea>();
    area.KeepInSight(icons);
    return {icons, below, area};
  }

  // A line in the world, which the HUD's columns give way to where it passes behind them.
  LineRenderer& LineYieldedTo(float width = 0.01F) {
    Object& holder = At(kZero);
    auto& line = holder.Add<LineRenderer>(width, kWhite);
    line.worldSpace = true;
    holder.Add<HudYieldsToLine>();
    return line;
  }

  // A sign that stands where it was placed, 10 m ahead.
  Object& FixedSignAhead() {
    Object& sign = At(kForward * 10.0F);
    sign.Add<Shape>(Vec2(0.1F), kWhite);
    sign.Add<FixedSign>();
    return sign;
  }

  const Testing::LogCapture log;
};

TEST_F(Behaviours, DimmingSlidersKeepInStepWithoutAnEcho) {
  Object& panel = Widgets::Panel(user.AddSlot(), "Panel");
  SliderHandler& first = *AddDimmingControl(panel).slider;
  SliderHandler& second = *AddDimmingControl(panel).slider;
  RunFrames(2);
  Services::Send(PassthroughDimmingEvent(0.25F));
  EXPECT_EQ(events.Count<PassthroughDimmingEvent>(), 1U);
  EXPECT_EQ(first.valueField->Get(), "25%");

  user.DragBetween(first.slider->PointAt(0.25F), first.slider->PointAt(0.8F));
  EXPECT_NEAR(events.Last<PassthroughDimmingEvent>().Dimming, 0.8F, 0.01F);
  EXPECT_NEAR(second.slider->Value(), 0.8F, 0.01F);
  EXPECT_GT(first.minValueField->color.a, second.minValueField->color.a);
}

TEST_F(Behaviours, ASlidersRangePushesItsValue) {
  SliderHandler& handler = AddSlider(user.AddSlot(), {.maxValue = 100, .currentValue = 50});
  std::vector<float> values;
  const Subscription watch = handler.ValueChangedEvent.Subscribe([&](float value) { values.push_back(value); });
  auto& tester = handler.Owner().Add<SliderHandlerTester>();
  tester.sliderHandler = handler;
  RunFrames();
  handler.SetMaxValue(200, true);
  EXPECT_EQ(handler.slider->Value(), 0.25F);
  handler.SetMinValue(250, true);
  EXPECT_EQ(handler.maxValueField->Get(), "250");
  handler.SetCurrentValue(1, true);
  EXPECT_TRUE(log.Contains("Value is outside min-max range"));
  SliderConfiguration().ApplyConfiguration(handler);
  EXPECT_THAT(values, ElementsAre(250, 0.5F));

  tester.settings.currentValue = 0.333F;
  RunFrames(2);
  EXPECT_EQ(handler.valueField->Get(), "0.33");
  EXPECT_EQ(log.Count("Setting current value to 0.333"), 1);
}

TEST_F(Behaviours, AnInterruptedGazeFadeTurnsBackAtOnce) {
  auto& info = AddObject().Add<AlphaGroup>();
  info.alpha = 0;
  Tween fade;
  Timing last;
  const auto gaze = [&](bool show) {
    GazeInfoUtils::SetGazeInfoTweener(
        fade, [&](Timing timing) { return Fade(info, show ? 1 : 0, last = timing); }, show);
  };
  RunFrames();
  gaze(true);
  RunFor(350ms);
  EXPECT_EQ(info.alpha, 1);
  gaze(false);
  RunFor(750ms);
  EXPECT_NEAR(info.alpha, 0.5F, 0.06F);
  gaze(true);
  EXPECT_NEAR(last.seconds, 0.075F, 0.005F);
  EXPECT_EQ(last.delay, 0);
}

TEST_F(Behaviours, OverlappingAlertsEndOnTheChosenEffect) {
  RunFrames();
  Services::Send(UIEffectEvent(UIEffectType::NightMode));
  const Color night = Camera::Main().grade.tint;
  EXPECT_NE(night, kWhite);
  for (int alert = 0; alert < 2; ++alert) {
    Services::Send(UIEffectEvent(UIEffectType::Alert));
    RunFor(100ms);
    EXPECT_NE(Camera::Main().grade.tint, night);
  }
  RunFor(1500ms);
  EXPECT_EQ(Camera::Main().grade.tint, night);
  Services::Send(UIEffectEvent(UIEffectType::NormalMode));
  EXPECT_EQ(Camera::Main().grade.tint, kWhite);
}

TEST_F(Behaviours, TheMapPanelTakesItsLayersWithIt) {
  Head().Get<MainCameraVisibilityLayerBehavior>()->MiniPanelHiddenLayers = Layers::Map;
  RunFrames();
  for (const bool shown : {false, true}) {
    Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::ToggleMapPanel, shown));
    EXPECT_EQ(stage.map.IsActiveSelf(), shown);
    EXPECT_EQ(Camera::Main().layers.Contains(Layers::Map), shown);
    EXPECT_TRUE(Camera::Main().layers.Contains(Layers::Default));
  }
}

TEST_F(Behaviours, APanelOpenedByAnEventClosesAtTheNextPress) {
  auto& toggle = AddObject().Add<PanelToggle>();
  toggle.target = UIComponentVisibilityTarget::HelpView;
  toggle.panelOpen = AddObject();
  toggle.panelOpen->SetActive(false);
  toggle.panelClosed = AddObject();
  RunFrames();
  Services::Send(UIComponentVisibilityEvent(toggle.target, true));
  EXPECT_FALSE(toggle.panelClosed->IsActiveSelf());
  toggle.TogglePanel();
  EXPECT_FALSE(toggle.panelOpen->IsActiveSelf());
}

TEST_F(Behaviours, RadioGroupsKeepAtMostOneOn) {
  auto& objects = AddObject().Add<ToggleCollection>();
  auto& toggles = AddObject().Add<InteractableToggleController>();
  for (int i = 0; i < 2; ++i) {
    objects.toggleObjects.emplace_back(AddObject().Add<ToggleObject>())->controlledObject = AddObject();
    toggles.members.emplace_back(Widgets::Toggle(AddObject(), "Toggle"));
  }
  RunFrames();
  for (const std::size_t choice : {0, 1, 1}) {
    objects.UpdateToggle(objects.toggleObjects[choice]);
    toggles.UpdateToggle(toggles.members[choice]);
    EXPECT_EQ(objects.toggleObjects[0]->controlledObject->IsActiveSelf(), choice == 0);
    EXPECT_TRUE(toggles.members[choice]->IsToggled());
    EXPECT_FALSE(toggles.members[1 - choice]->IsToggled());
  }
  EXPECT_FALSE(objects.toggleObjects[1]->controlledObject->IsActiveSelf());
}

TEST_F(Behaviours, SwitchesActAtTheirOwnTimes) {
  auto& delayed = AddObject().Add<DelayedSceneObjectEnabler>();
  delayed.objectToEnable = AddObject();
  auto& onQuest = AddObject().Add<DeactivateOnPlatforms>();
  onQuest.deactivateOnQuest = true;
  auto& elsewhere = AddObject().Add<DeactivateOnPlatforms>();
  elsewhere.deactivateOnHololens = true;
  Object& disabled = AddObject().Add<DisableOnStart>().Owner();
  auto& check = AddObject().Add<CheckStatus>();
  check.statusIcons = AddStatusIcon(AddObject());
  check.status = StatusIcons::Status::Error;
  AddObject().Add<XrToolkitLoader>();
  RunFrames();
  delayed.SwitchEnabled();
  RunFor(2900ms);
  EXPECT_TRUE(delayed.objectToEnable->IsActiveSelf());
  RunFor(200ms);
  EXPECT_FALSE(delayed.objectToEnable->IsActiveSelf());
  EXPECT_FALSE(onQuest.Owner().IsActiveSelf());
  EXPECT_TRUE(elsewhere.Owner().IsActiveSelf());
  EXPECT_FALSE(disabled.IsActiveSelf());
  EXPECT_EQ(check.statusIcons->imageOpen->icon, Icon::Error);
  EXPECT_TRUE(log.Contains("No object found at 'XrToolkit_Linux/Toolkit'")) << log.Text();
  EXPECT_NE(scene.Find("Pointers"), nullptr);
}

TEST_F(Behaviours, SizesFollowTheDistance) {
  const Curve tenth = Curve::Linear({{0, 0}, {100, 10}});
  Object& scaled = At({0, 0, 20}).Add<ScaleByDistanceCurve>(tenth).Owner();
  Object& fixed = At({30, 0, 0}).Add<FixedRelativeScaleAtDistance>(0.5F).Owner();
  auto& sphere = At({0, 40, 0}).Add<SphereCollider>();
  sphere.Owner().Add<ScaleColliderByDistance>(tenth);
  auto& line = At({0, 0, 10}).Add<LineRenderer>();
  line.points = {kZero, {0, 0, 10}, {0, 0, 40}};
  line.Owner().Add<ScaleByDistanceCurveLine>(tenth);
  RunFrames();
  EXPECT_THAT(scaled.LocalScale(), IsNear(Vec3(2)));
  EXPECT_THAT(fixed.LocalScale(), IsNear(Vec3(15)));
  EXPECT_NEAR(sphere.radius, 4, 1e-3);
  EXPECT_THAT(line.pointWidths, testing::Pointwise(testing::FloatNear(1e-3F), {1.0F, 2.0F, 5.0F}));
}

TEST_F(Behaviours, ShapesTakeOnlySoundRatiosAndSizes) {
  auto& ratio = AddObject().Add<AspectRatioSimpleScaleBehaviour>();
  ratio.scaleTransform = ratio.Owner();
  ratio.variableDimension = AspectRatioSimpleScaleBehaviour::Dimension::Height;
  for (const std::optional<float> value : {std::optional(2.0F), {0}, {-1}, {}}) ratio.HandleAspectRatio(value);
  EXPECT_EQ(ratio.Owner().LocalScale(), Vec3(1, 0.5F, 1));

  auto& shape = AddObject().Add<Shape>(Vec2(2, 3));
  auto& sizer = shape.Owner().Add<RectTransformSizeBehaviour>();
  sizer.resizeDimension = RectTransformSizeBehaviour::Dimension::Width;
  sizer.SetSize(9);
  sizer.SetSize(2);
  auto& tiles = shape.Owner().Add<CubeTextureScale>();
  tiles.parentTransform = AddObject();
  tiles.parentTransform->SetLocalScale({2.5F, 7, 4.9F});
  tiles.axis = CubeTextureScale::Axis::XZ;
  RunFrames();
  EXPECT_EQ(shape.size, Vec2(4, 3));
  EXPECT_EQ(shape.material.tiling, Vec2(2, 4));
}

TEST_F(Behaviours, BillboardsTurnAboutTheAxesTheyAreGiven) {
  using Axis = LocalAxisLimitableBillboard::AxisLmitation;
  const std::pair<Axis, Vec3> cases[]{{Axis::None, {1, 1, 1}}, {Axis::XAxis, {0, 1, 1}}, {Axis::YAxis, {1, 0, 1}}};
  for (const auto& [axis, forward] : cases) {
    auto& billboard = At(kOne).Add<LocalAxisLimitableBillboard>();
    billboard.localAxisLimitation = axis;
    RunFrames();
    EXPECT_THAT(billboard.Owner().Forward(), IsNear(Normalized(forward)));
  }
  auto& lazy = At({-1, 5, 0}).Add<LazyBillboard>();
  lazy.pivotAxis = LazyBillboard::PivotAxis::Y;
  Object& looker = AddObject().Add<FloorLooker>().Owner();
  user.PlaceHead(kHead, 90, 50);
  RunFor(1100ms);
  EXPECT_THAT(lazy.Owner().Forward(), IsNear(kLeft));
  EXPECT_THAT(looker.Position(), IsNear(kHead + kRight * 0.3F));
}

// The scene's root has no parent: its billboard turns in the world's frame, and the world's up stands in for its
// parent's.
TEST_F(Behaviours, ABillboardWithoutAParentTurnsInTheWorldsFrame) {
  using Axis = LocalAxisLimitableBillboard::AxisLmitation;
  Object& root = scene.Root();
  auto& billboard = root.Add<LocalAxisLimitableBillboard>();
  billboard.SetEnabled(false);  // turning the root by the head would carry the head along
  billboard.upReference = LocalAxisLimitableBillboard::UpReference::ParentUp;
  EXPECT_EQ(billboard.GetUpReferenceVector(), kUp);
  const std::pair<Axis, Vec3> cases[]{{Axis::None, {1, 1, 1}}, {Axis::XAxis, {0, 1, 1}}, {Axis::YAxis, {1, 0, 1}}};
  for (const auto& [axis, forward] : cases) {
    root.SetLocalRotation(kIdentity);
    billboard.localAxisLimitation = axis;
    billboard.RotateToDirection(kOne);
    EXPECT_THAT(root.Forward(), IsNear(Normalized(forward)));
  }
  root.SetLocalRotation(kIdentity);
}

// Each enabling starts at the start colour. The curve is read over its own length and held to 0..1; one that loops
// repeats the pulse.
TEST_F(Behaviours, ColourPulsersBlendAlongTheirCurveFromEachEnabling) {
  constexpr Color kFrom{0, 0, 0, 1};
  constexpr Color kTo{1, 0.5F, 0, 0};
  auto& shape = AddObject().Add<Shape>();
  const auto pulse = [&]<class T>(T& pulser, Curve curve) -> T& {
    pulser.TargetRenderer = shape;
    pulser.StartColor = kFrom;
    pulser.EndColor = kTo;
    pulser.PulseCurve = std::move(curve);
    return pulser;
  };
  auto& material = pulse(shape.Owner().Add<MaterialColorPulser>(), Curve::Linear({{0, 0}, {2, 4}}));
  pulse(shape.Owner().Add<GraphicColorPulser>(), Curve::Linear({{0, 0}, {1, 1}}, Wrap::Loop));
  const auto isAt = [&](const Color& color, float share) {
    const Color expected = kFrom + (kTo - kFrom) * share;
    return std::abs(color.r - expected.r) < 0.02F && std::abs(color.g - expected.g) < 0.02F &&
           std::abs(color.a - expected.a) < 0.02F;
  };
  RunFrames();
  EXPECT_TRUE(isAt(shape.material.color, 0));
  EXPECT_TRUE(isAt(shape.color, 0));
  RunFor(500ms);
  EXPECT_TRUE(isAt(shape.material.color, 0.5F));
  EXPECT_TRUE(isAt(shape.color, 0.5F));
  RunFor(500ms);
  EXPECT_TRUE(isAt(shape.material.color, 1));
  RunFor(500ms);
  EXPECT_TRUE(isAt(shape.material.color, 1)) << "held at the end colour";
  EXPECT_TRUE(isAt(shape.color, 0.5F)) << "the loop's next pulse";

  material.SetEnabled(false);
  material.SetEnabled(true);
  EXPECT_TRUE(isAt(shape.material.color, 0));
  RunFor(500ms);
  EXPECT_TRUE(isAt(shape.material.color, 0.5F));
}

TEST_F(Behaviours, APhasePoseChangesParentWithoutAJump) {
  auto& pose = AddObject().Add<TransformPhaseConfigurator>();
  pose.configurePosition = pose.configureRotation = pose.configureScale = pose.switchParent = true;
  pose.phaseZero = {.position = kRight, .parent = At(kZero)};
  pose.phaseOne = {.position = kForward, .rotation = {0, 20, 0}, .parent = At({0, 0, 4})};
  pose.phaseOne.parent->SetRotation(Euler(0, 90, 0));
  pose.phaseOne.parent->SetLocalScale(3);
  for (const float phase : {0.4999F, 0.5F}) {
    pose.UpdateFromPhase(phase);
    EXPECT_EQ(pose.Owner().Parent(), (phase < 0.5F ? pose.phaseZero : pose.phaseOne).parent.Get());
    EXPECT_THAT(pose.Owner().Position(), IsNear(kHead + Vec3(2, 0, 2)));
    EXPECT_NEAR(Heading(pose.Owner().Forward()), 55, 0.05);
    EXPECT_THAT(pose.Owner().WorldScale(), IsNear(Vec3(2)));
  }
  pose.UpdateFromPhase(1.3F);
  EXPECT_EQ(pose.Owner().LocalPosition(), kForward);
}

TEST_F(Behaviours, AMoverPlaysOnceAndACopyFollowsIt) {
  auto& mover = AddObject().Add<CurveMover>();
  mover.EndPosition = kUp;
  mover.MovingCurve = Curve::Linear({{0, 0}, {1, 2}});
  mover.MovingTime = 1;
  auto& copy = AddObject().Add<CopyTransformValues>();
  copy.transformToCopyFrom = mover.Owner();
  copy.positionSetting = CopyTransformValues::PositionSetting::WorldPosition;
  copy.Owner().Add<DemoDronePositionReporter>();
  RunFor(250ms);
  EXPECT_NEAR(events.Last<DroneModelPositionEvent>().Position.y, 0.5F, 0.04F);
  RunFor(500ms);
  EXPECT_EQ(copy.Owner().Position(), kUp);
  EXPECT_FALSE(mover.IsFinished);
  copy.Owner().SetActive(false);
  EXPECT_FALSE(events.Last<DroneModelPositionEvent>().HasPosition);
}

TEST_F(Behaviours, HandsOnTheControllerAreHiddenOverTheBigMap) {
  const auto hold = [this](float apart) {
    user.ShowPalm(Vec3(0, 1.2F, 0.3F), Handedness::Left);
    user.ShowPalm(Vec3(apart, 1.2F, 0.3F), Handedness::Right);
    RunFrames(2);
  };
  Services::Send(ViewpointToggleEvent(TrackingMode::BigMap));
  hold(0.31F);
  EXPECT_NE(scene.Find("Palms"), nullptr);
  EXPECT_EQ(scene.Find("Controller blocker"), nullptr);
  hold(0.29F);
  EXPECT_EQ(scene.Find("Palms"), nullptr);
  ASSERT_NE(scene.Find("Controller blocker"), nullptr);
  EXPECT_THAT(scene.Find("Controller blocker")->Position(), IsNear({0.145F, 1.2F, 0.3F}));
  EXPECT_EQ(events.Count<VirtualHandsVisibilityEvent>(), 3U);
}

TEST_F(Behaviours, APalmHeldUpForThreeSecondsLeavesAMenuInTheAir) {
  const auto holdPalm = [this](Duration time) {
    user.ShowPalm(kHead + Vec3(-0.1F, 0, 0.4F), Handedness::Left);
    RunFor(time);
    user.HideHand(Handedness::Left);
    RunFor(2s);
  };
  holdPalm(2500ms);
  EXPECT_FALSE(user.CanClick("Close"));
  for (int round = 0; round < 2; ++round) {
    holdPalm(3200ms);
    user.Click("Close");
    EXPECT_FALSE(user.CanClick("Close"));
  }
}

TEST_F(Behaviours, TheAirspaceWarningLastsUntilAirspacesAreOff) {
  RunFrames();
  const Text& warning = *stage.hud.GetInChildren<AirspaceWarningController>()->Owner().Get<Text>();
  Services::Send(AirspaceLoadingFinishedEvent(true));
  Services::Send(AirspaceLoadingFinishedEvent(false));
  EXPECT_TRUE(warning.IsShown());
  Services::Send(AirspaceToggleEvent(false));
  EXPECT_FALSE(warning.IsShown());
}

// A sign that stands where it was placed, such as a marker's pin, seen behind the top right column of the HUD: behind
// the icons that the column keeps in sight the column drops until they, and so the whole column, clear it; behind the
// rest of the column the column yields to it.
TEST_F(Behaviours, TheHudDropsClearOfAFixedSignUnderWhatItKeepsInSightAndYieldsToIt) {
  const auto [icons, below, column] = StatusColumn();
  Object& sign = FixedSignAhead();
  RunFrames(2);
  const auto behind = [&](const Object& object) {
    const auto seen = Seen(Head(), object);
    const Vec2 centre = (seen->min + seen->max) / 2.0F;
    return Head().TransformDirection(glm::normalize(Vec3(centre, 1))) * 10.0F;
  };

  const struct {
    const char* where;
    Vec3 fromHead;
    bool columnDrops;
    bool columnYields;
  } places[] = {
      {"behind the icons", behind(icons), true, false},
      {"behind the rest of the column", behind(below), false, true},
      {"ahead", kForward * 10.0F, false, false},
  };
  for (const auto& place : places) {
    sign.SetPosition(kHead + place.fromHead);
    sign.SetRotation(Head().Rotation());
    RunFor(500ms);
    EXPECT_EQ(GroupAlpha(sign), 1) << place.where;
    EXPECT_EQ(column.Risen() < 0, place.columnDrops) << place.where;
    EXPECT_EQ(column.IsYielding(), place.columnYields) << place.where;
    EXPECT_EQ(GroupAlpha(icons), 1) << place.where;
    EXPECT_FALSE(Seen(Head(), icons)->Intersects(*Seen(Head(), sign))) << place.where;
  }
}

// A sign that the view sweeps across, as a waypoint seen from a drone that flies and turns, and that moves once more
// after the column has looked at it, as the EFPV view follows the drone last of all in a frame: the column has given
// way to it by the time the frame is drawn with the sign under it.
TEST_F(Behaviours, TheHudHasGivenWayToASignSweptBehindItBeforeItIsDrawnThere) {
  const auto [icons, below, column] = StatusColumn();
  Object& sign = FixedSignAhead();
  RunFrames(2);
  const auto seen = Seen(Head(), below);
  const Vec2 centre = (seen->min + seen->max) / 2.0F;
  const Vec3 behind = Head().TransformDirection(glm::normalize(Vec3(centre, 1))) * 10.0F;
  const Vec3 start = behind - Vec3(0, 3, 0);
  // From below the column to behind it in half a second.
  constexpr int kFrames = 36;
  const auto place = [&](int frame) {
    const float along = static_cast<float>(frame) / kFrames;
    sign.SetPosition(kHead + glm::normalize(glm::mix(start, behind, along)) * 10.0F);
    sign.SetRotation(Head().Rotation());
  };
  int underColumn = 0;
  for (int frame = 1; frame < kFrames; ++frame) {
    place(frame);
    RunFrames(1);
    place(frame + 1);
    if (!Seen(Head(), below)->Intersects(*Seen(Head(), sign))) continue;
    ++underColumn;
    EXPECT_FALSE(IsShown(below)) << "frame " << frame;
  }
  EXPECT_GT(underColumn, 0);
}

// So does a mission's route, a line that the view sweeps across in the same way.
TEST_F(Behaviours, TheHudHasGivenWayToALineSweptBehindItBeforeItIsDrawnThere) {
  const auto [icons, below, column] = StatusColumn();
  auto& line = LineYieldedTo();
  RunFrames(2);
  const auto seen = Seen(Head(), below);
  const Vec2 centre = (seen->min + seen->max) / 2.0F;
  const Vec3 behind = Head().TransformDirection(glm::normalize(Vec3(centre, 1))) * 20.0F;
  const Vec3 start = behind - Vec3(0, 6, 0);
  const Vec3 aside = Head().TransformDirection(kRight) * 0.3F;
  constexpr int kFrames = 36;
  const auto place = [&](int frame) {
    const float along = static_cast<float>(frame) / kFrames;
    const Vec3 middle = kHead + glm::normalize(glm::mix(start, behind, along)) * 20.0F;
    line.points = {middle - aside, middle + aside};
  };
  const auto seenLine = [&] {
    const auto point = [&](const Vec3& world) {
      const Vec3 fromHead = Head().InverseTransformPoint(world);
      return Vec2(fromHead) / fromHead.z;
    };
    const Vec2 from = point(line.points[0]);
    const Vec2 to = point(line.points[1]);
    return SeenRect{glm::min(from, to), glm::max(from, to)};
  };
  int underColumn = 0;
  for (int frame = 1; frame < kFrames; ++frame) {
    place(frame);
    RunFrames(1);
    place(frame + 1);
    if (!Seen(Head(), below)->Intersects(seenLine())) continue;
    ++underColumn;
    EXPECT_FALSE(IsShown(below)) << "frame " << frame;
  }
  EXPECT_GT(underColumn, 0);
}

// A drone's line in the world, such as its line up from the ground, that passes behind a column of the HUD: the column
// yields to it, as to the drone's panel, while what it keeps in sight stays whole.
TEST_F(Behaviours, TheHudYieldsToADronesLinePassingBehindIt) {
  const auto [icons, below, column] = StatusColumn();
  auto& line = LineYieldedTo(0.03F);
  RunFrames(2);
  // Upright, 20 m off, through where `object` is seen.
  const auto upThrough = [&](const Object& object) {
    const auto seen = Seen(Head(), object);
    const Vec3 towards = Head().TransformDirection(glm::normalize(Vec3((seen->min + seen->max) / 2.0F, 1)));
    const Vec3 middle = kHead + towards * 20.0F;
    line.points = {middle - kUp * 2.0F, middle + kUp * 2.0F};
  };

  upThrough(below);
  RunFor(500ms);
  EXPECT_TRUE(column.IsYielding());
  EXPECT_EQ(GroupAlpha(icons), 1);
  EXPECT_LT(GroupAlpha(below), 0.5F);

  line.points = {kHead + kForward * 20.0F - kUp, kHead + kForward * 20.0F + kUp};
  RunFor(500ms);
  EXPECT_FALSE(column.IsYielding());
  EXPECT_EQ(GroupAlpha(below), 1);
}

// A line that reaches behind the eye, as the route that the EFPV view's drone flies along does from the waypoint behind
// it, is drawn as far as it comes before the eye: a column that the part ahead passes behind yields to it. One that
// passes aslant by the column's corner does not, though the box around it reaches over the column.
TEST_F(Behaviours, TheHudYieldsToALineFromBehindTheEyeThatPassesBehindItNotToOneBesideIt) {
  const auto [icons, below, column] = StatusColumn();
  auto& line = LineYieldedTo(0.03F);
  RunFrames(2);
  ASSERT_FALSE(column.IsYielding());
  const auto towards = [&](const Vec2& seen) {
    return kHead + Head().TransformDirection(glm::normalize(Vec3(seen, 1))) * 20.0F;
  };
  const auto seen = Seen(Head(), below);
  ASSERT_TRUE(seen.has_value());
  // From below and behind the eye to 20 m off behind the column.
  line.points = {kHead - Head().TransformDirection(kForward) * 5.0F - kUp * 2.0F,
                 towards((seen->min + seen->max) / 2.0F)};
  RunFor(500ms);
  EXPECT_TRUE(column.IsYielding());
  EXPECT_LT(GroupAlpha(below), 0.5F);

  const SeenRect whole = *Seen(Head(), stage.hudStatus);
  line.points = {towards({whole.min.x - 0.3F, whole.min.y + 0.1F}), towards({whole.min.x + 0.1F, whole.min.y - 0.3F})};
  RunFor(500ms);
  EXPECT_FALSE(column.IsYielding());
  EXPECT_EQ(GroupAlpha(below), 1);
}

// One of the belt's panels, such as the big map's row of controls turned aside, that slants across the view and reaches
// above its top edge, under the icons that the top right column keeps in sight: the column cannot rise clear of it,
// and drops below the part of it that stands over the icons, though the box around the whole panel reaches far lower.
TEST_F(Behaviours, TheHudDropsClearOfThePartOfASlantedPanelOverWhatItKeepsInSight) {
  const auto [icons, below, column] = StatusColumn();
  RunFrames(2);
  const SeenRect atRest = *Seen(Head(), icons);
  // Its lower edge passes just above the icons' foot, falling to the right by 20 degrees; it is a whole distance ahead
  // long.
  constexpr float kSlantDeg = 20;
  constexpr float kDistance = 10;
  const Vec2 along(std::cos(glm::radians(kSlantDeg)), -std::sin(glm::radians(kSlantDeg)));
  const Vec2 up(-along.y, along.x);
  const Vec2 edge((atRest.min.x + atRest.max.x) / 2, atRest.min.y + 0.005F);
  constexpr float kThickness = 0.05F;
  Object& panel = At(Head().TransformDirection(glm::normalize(Vec3(edge + up * (kThickness / 2), 1))) * kDistance);
  panel.Add<Shape>(Vec2(1, kThickness) * kDistance, kWhite);
  panel.SetRotation(Head().Rotation() * AngleAxis(kSlantDeg, kForward));
  // Turned the other way if that is how it falls.
  const auto seenY = [&](float x) {
    const Vec3 point = Head().InverseTransformPoint(panel.TransformPoint({x, 0, 0}));
    return point.y / point.z;
  };
  if (seenY(kDistance / 2) > seenY(-kDistance / 2)) {
    panel.SetRotation(Head().Rotation() * AngleAxis(-kSlantDeg, kForward));
  }
  ASSERT_LT(seenY(kDistance / 2), seenY(-kDistance / 2));
  stage.belt.Get<HudClearance>()->panels.emplace_back(panel);
  RunFor(1s);

  EXPECT_LT(column.Risen(), 0);
  EXPECT_EQ(GroupAlpha(icons), 1);
  // The icons' top corners stand below the panel's lower edge.
  const SeenRect now = *Seen(Head(), icons);
  for (const Vec2& corner : {Vec2(now.min.x, now.max.y), now.max}) {
    EXPECT_LT(glm::dot(corner - edge, up), 0) << corner.x << " " << corner.y;
  }
}

// A part that joins the belt for a while, as a marker's information docked beside the map, has the column that it
// stands behind yield to it while it lasts; the belt lists each one only so long, however many come and go.
TEST_F(Behaviours, APartThatJoinsTheBeltForAWhileIsGivenWayToWhileItLasts) {
  const auto [icons, below, column] = StatusColumn();
  auto& belt = *stage.belt.Get<HudClearance>();
  RunFrames(2);
  const SeenRect seen = *Seen(Head(), below);
  const Vec3 behind = Head().TransformDirection(glm::normalize(Vec3((seen.min + seen.max) / 2.0F, 1))) * 2.0F;
  const std::size_t listed = belt.panels.size();
  for (int round = 0; round < 20; ++round) {
    Object& part = At(behind);
    part.Add<Shape>(Vec2(0.1F), kWhite);
    part.SetRotation(Head().Rotation());
    belt.Join(part);
    RunFrames(2);
    EXPECT_TRUE(column.IsYielding()) << round;
    EXPECT_EQ(belt.panels.size(), listed + 1) << round;
    part.Destroy();
    RunFor(1s);
    EXPECT_FALSE(column.IsYielding()) << round;
  }
}

// A sign that comes by the edge of what a column keeps in sight, back and forth by a little, as a head that is held
// still does: once dropped, the column stays down until the sign is well clear, rather than flicker up and down.
TEST_F(Behaviours, AColumnThatDroppedClearOfASignStaysDownWhileTheSignWavers) {
  const auto [icons, below, column] = StatusColumn();
  Object& sign = FixedSignAhead();
  RunFrames(2);
  const SeenRect atRest = *Seen(Head(), icons);
  // Where the sign is seen with its middle at `x` across the view, level with the icons' middle.
  const auto seenAt = [&](float x) {
    const Vec3 towards = glm::normalize(Vec3(x, (atRest.min.y + atRest.max.y) / 2, 1));
    sign.SetPosition(kHead + Head().TransformDirection(towards) * 10.0F);
    sign.SetRotation(Head().Rotation());
  };
  const float halfSign = (Seen(Head(), sign)->max.x - Seen(Head(), sign)->min.x) / 2;
  seenAt((atRest.min.x + atRest.max.x) / 2);
  RunFor(500ms);
  ASSERT_LT(column.Risen(), 0);

  // Just beside the icons' right edge, at rest, and then back on it, frame after frame.
  const float edge = atRest.max.x + halfSign;
  for (int frame = 0; frame < 40; ++frame) {
    seenAt(edge + (frame % 2 == 0 ? 0.012F : -0.002F));
    RunFrames(1);
    EXPECT_LT(column.Risen(), 0) << "frame " << frame;
    EXPECT_EQ(GroupAlpha(sign), 1) << "frame " << frame;
  }
  // Well clear, it comes back up.
  seenAt(edge + 0.1F);
  RunFor(500ms);
  EXPECT_EQ(column.Risen(), 0);
}

// A panel of the belt that comes by the side of a column which keeps nothing in sight, back and forth by a little, as
// a head that is held still does: touching its edge, it does not make the column give way; once the column has given
// way, it stays so until the panel is well clear.
TEST_F(Behaviours, AColumnGivesWayToAPanelThatLiesOverItNotOneThatTouchesItAndKeepsSoWhileThePanelWavers) {
  Object& messages = Widgets::Box(stage.hudFeed, {0.3F, 0.1F}, "Messages");
  auto& column = *stage.hudFeed.Get<HudArea>();
  RunFrames(2);
  // What it shows, which gives way, not the room beside it.
  ASSERT_TRUE(Seen(Head(), messages));
  const SeenRect area = *Seen(Head(), messages);
  // Flat before the eyes, 10 m ahead, level with the column's middle, and with its left edge at `x` across the view.
  constexpr float kDistance = 10;
  constexpr Vec2 kSeenSize{0.3F, 0.1F};
  Object& panel = At(kForward * kDistance);
  panel.Add<Shape>(kSeenSize * kDistance, kWhite);
  const auto leftEdgeAt = [&](float x) {
    const Vec3 middle(x + kSeenSize.x / 2, (area.min.y + area.max.y) / 2, 1);
    panel.SetPosition(kHead + Head().TransformDirection(middle) * kDistance);
    panel.SetRotation(Head().Rotation());
  };
  stage.belt.Get<HudClearance>()->panels.emplace_back(panel);

  const struct {
    float over;  // how far it lies over the column's right edge
    bool givesWay;
  } steps[] = {
      {0.001F, false}, {-0.005F, false}, {0.001F, false},                   // touching by about a pixel
      {0.01F, true},   {-0.01F, true},   {0.001F, true},  {-0.012F, true},  // once given way, by its edge
      {-0.05F, false}, {0.001F, false},                                     // well clear, and touching again
  };
  for (const auto& step : steps) {
    leftEdgeAt(area.max.x - step.over);
    RunFor(100ms);
    EXPECT_EQ(column.IsYielding(), step.givesWay) << step.over;
  }
}

// The top right column with a narrow panel at the right of its top row and a dial under it, at the right too, and a
// small panel of the belt that comes before it: the column gives way where the panel lies over what it shows, not over
// the room beside them, nor over the dial once that is switched off.
TEST_F(Behaviours, AColumnGivesWayOnlyToAPanelOverWhatItShows) {
  Object& row = Widgets::Row(stage.hudStatus, {.spacing = 0});
  Widgets::Spacer(row);
  Object& status = Widgets::Box(row, {0.08F, 0.04F}, "Status");
  status.Add<Shape>(Vec2(0), kWhite);
  Object& dialRow = Widgets::Row(stage.hudStatus, {.along = Align::End});
  Object& dial = Widgets::Box(dialRow, {0.06F, 0.06F}, "Dial");
  dial.Add<Shape>(Vec2(0), kWhite);
  auto& column = *stage.hudStatus.Get<HudArea>();
  RunFrames(2);
  const SeenRect panelSeen = *Seen(Head(), status);
  const SeenRect dialSeen = *Seen(Head(), dial);
  constexpr float kDistance = 10;
  constexpr float kSeenSide = 0.02F;
  Object& panel = At(kForward * kDistance);
  panel.Add<Shape>(Vec2(kSeenSide * kDistance), kWhite);
  stage.belt.Get<HudClearance>()->panels.emplace_back(panel);
  const auto centredAt = [&](const Vec2& seen) {
    panel.SetPosition(kHead + Head().TransformDirection(Vec3(seen, 1)) * kDistance);
    panel.SetRotation(Head().Rotation());
  };
  const float besides = panelSeen.min.x - 0.05F;
  const struct {
    const char* where;
    Vec2 at;
    bool dialShown;
    bool givesWay;
  } steps[] = {
      {"beside the status panel", {besides, (panelSeen.min.y + panelSeen.max.y) / 2}, true, false},
      {"beside the dial", {besides, (dialSeen.min.y + dialSeen.max.y) / 2}, true, false},
      {"over the status panel", (panelSeen.min + panelSeen.max) / 2.0F, true, true},
      {"over the dial", (dialSeen.min + dialSeen.max) / 2.0F, true, true},
      {"beside the dial again", {besides, (dialSeen.min.y + dialSeen.max.y) / 2}, true, false},
      {"where the switched-off dial was", (dialSeen.min + dialSeen.max) / 2.0F, false, false},
  };
  for (const auto& step : steps) {
    dialRow.SetActive(step.dialShown);
    centredAt(step.at);
    RunFor(100ms);
    EXPECT_EQ(column.IsYielding(), step.givesWay) << step.where;
  }
}

// A fixed sign under the icons that the top right column keeps in sight, and a drone's brackets just below them, where
// a drop clear of the sign would bring them: they stay, and the sign yields to them, rather than read as part of the
// drone's sign. Without the brackets, they drop.
TEST_F(Behaviours, AColumnDoesNotDropClearOfASignOntoADronesBrackets) {
  const auto [icons, below, column] = StatusColumn();
  Object& sign = FixedSignAhead();
  auto& brackets = LineYieldedTo();
  RunFrames(2);
  const SeenRect atRest = *Seen(Head(), icons);
  const auto towards = [&](const Vec2& seen, float distance) {
    return kHead + Head().TransformDirection(glm::normalize(Vec3(seen, 1))) * distance;
  };
  sign.SetPosition(towards((atRest.min + atRest.max) / 2.0F, 10));
  sign.SetRotation(Head().Rotation());
  // Across the icons' width, a little below their foot, 20 m off.
  const float y = atRest.min.y - 0.01F;
  brackets.points = {towards({atRest.min.x, y}, 20), towards({atRest.max.x, y}, 20)};

  for (const bool withBrackets : {true, false}) {
    brackets.Owner().SetActive(withBrackets);
    RunFor(500ms);
    EXPECT_EQ(GroupAlpha(icons), 1) << withBrackets;
    if (withBrackets) {
      EXPECT_EQ(column.Risen(), 0);
      EXPECT_LT(GroupAlpha(sign), 0.5F);
    } else {
      EXPECT_LT(column.Risen(), 0);
      EXPECT_EQ(GroupAlpha(sign), 1);
    }
  }
}

// A column that rises or comes back down in the frame's late work, after a line behind it has looked at where it
// stood, or after something early in the frame has seen it there, yields to the line before it is drawn over it. The
// frames are long, as on a busy machine, where a column that last yielded two frames before is back to full opacity.
TEST_F(Behaviours, AColumnThatMovesOntoALineLateInTheFrameYieldsToItBeforeItIsDrawn) {
  auto& column = *stage.hudStatus.Get<HudArea>();
  Widgets::Box(stage.hudStatus, {0.26F, 0.1F}, "Content");
  auto& line = LineYieldedTo();
  RunFrames(2);
  const SeenRect atRest = *Seen(Head(), stage.hudStatus);
  const auto across = [&](float y) {
    const auto towards = [&](float x) {
      return kHead + Head().TransformDirection(glm::normalize(Vec3(x, y, 1))) * 20.0F;
    };
    line.points = {towards(atRest.min.x), towards(atRest.max.x)};
  };
  enum class When { Late, Early };
  When rising = When::Late;
  bool rises = false;
  const Subscription early = scene.On(Phase::EarlyUpdate, [&] {
    if (rising == When::Early && rises) column.Rise(0.05F);
    // Where it stands before the late work.
    column.SeenFrom(Head());
  });
  const Subscription late = scene.On(Phase::AfterLateUpdate, [&] {
    if (rising == When::Late && rises) column.Rise(0.05F);
  });
  const auto longFrame = [&] {
    clock.Advance(100ms);
    scene.RunFrame();
  };
  const auto settle = [&] {
    for (int frame = 0; frame < 10; ++frame) longFrame();
  };

  // A little above it at rest, under it once risen, which it rises to after the line has looked.
  across(atRest.max.y + 0.02F);
  settle();
  ASSERT_EQ(GroupAlpha(stage.hudStatus), 1);
  rises = true;
  longFrame();
  ASSERT_GT(column.Risen(), 0);
  EXPECT_LT(GroupAlpha(stage.hudStatus), 0.5F) << "risen onto the line";

  // In its lower part at rest, under it risen: it comes back down onto the line after it was seen risen that frame.
  rises = false;
  across(atRest.min.y + 0.02F);
  rising = When::Early;
  rises = true;
  settle();
  ASSERT_GT(column.Risen(), 0);
  ASSERT_EQ(GroupAlpha(stage.hudStatus), 1);
  rises = false;
  for (int frame = 0; frame < 3 && column.Risen() > 0; ++frame) longFrame();
  ASSERT_EQ(column.Risen(), 0);
  EXPECT_LT(GroupAlpha(stage.hudStatus), 0.5F) << "come down onto the line";
}

// A column whose panel grows as the frame's layouts run, just before it is drawn, after a line and a sign behind it
// have looked at where it stood, yields to them before it is drawn over them. The frames are long, as on a busy
// machine, where a column that last yielded two frames before is back to full opacity.
TEST_F(Behaviours, AColumnThatGrowsInTheFramesLayoutYieldsToWhatItComesOverBeforeItIsDrawn) {
  auto& grows = *Widgets::Box(stage.hudStatus, {0.26F, 0.1F}, "Content").Get<Element>();
  auto& line = LineYieldedTo();
  Object& sign = FixedSignAhead();
  const auto longFrame = [&] {
    clock.Advance(100ms);
    scene.RunFrame();
  };
  const auto settle = [&] {
    for (int frame = 0; frame < 10; ++frame) longFrame();
  };
  constexpr Vec2 kSmall{0.26F, 0.1F};
  constexpr Vec2 kLarge{0.26F, 0.2F};
  RunFrames(2);
  const SeenRect small = *Seen(Head(), stage.hudStatus);
  grows.SetFixedSize(kLarge);
  RunFrames(2);
  const SeenRect large = *Seen(Head(), stage.hudStatus);
  grows.SetFixedSize(kSmall);
  // Where only the grown column reaches.
  const bool growsDown = large.min.y < small.min.y - 0.01F;
  ASSERT_TRUE(growsDown || large.max.y > small.max.y + 0.01F);
  const float y = growsDown ? (large.min.y + small.min.y) / 2 : (large.max.y + small.max.y) / 2;
  const auto towards = [&](float x, float distance) {
    return kHead + Head().TransformDirection(glm::normalize(Vec3(x, y, 1))) * distance;
  };
  line.points = {towards(small.min.x, 20), towards(small.max.x, 20)};
  sign.SetPosition(towards((small.min.x + small.max.x) / 2, 10));
  sign.SetRotation(Head().Rotation());

  for (const bool behind : {true, false}) {
    SCOPED_TRACE(behind ? "a line" : "a sign");
    line.Owner().SetActive(behind);
    sign.SetActive(!behind);
    settle();
    ASSERT_EQ(GroupAlpha(stage.hudStatus), 1);
    grows.SetFixedSize(kLarge);
    longFrame();
    ASSERT_TRUE(Seen(Head(), stage.hudStatus)->min.y < y && y < Seen(Head(), stage.hudStatus)->max.y);
    EXPECT_LT(GroupAlpha(stage.hudStatus), 0.5F) << "grown over it";
    grows.SetFixedSize(kSmall);
  }
}

}  // namespace
}  // namespace Corvendale::Ui
