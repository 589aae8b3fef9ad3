/*
 * Assembles the objects with which the user calibrates the world, along with the state managers
 * and calculators behind them. BuildCalibration spreads them over the stage: managers and
 * calculators under its managers, floor, placers and turn tool under its root, panel and prompt in
 * their belt and HUD columns. The floor has to be built before the position placer, which tracks
 * the floor's cursor. The panel's buttons are bound to published targets, whereas those of the
 * turn tool call its WorldRotator directly.
 */
#include "ui/scene/calibration_scene.h"

#include "audio/cues.h"
#include "core/tools/number_format.h"
#include "ui/behaviours/animations.h"
#include "ui/behaviours/billboards.h"
#include "ui/calibration/app_state.h"
#include "ui/calibration/calculators.h"
#include "ui/calibration/calibration_controls.h"
#include "ui/calibration/floor.h"
#include "ui/calibration/placers.h"
#include "ui/calibration/world_root.h"
#include "ui/scene/buttons.h"
#include "ui/scene/panel_parts.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr float kLineWidth = 0.02F;
constexpr float kShaftHeight = 1.4F;
constexpr float kShaftFootRadius = 0.12F;
constexpr float kShaftSmoothSeconds = 0.06F;
constexpr float kSecondsToAim = 3;
constexpr float kPulseSeconds = 0.5F;
constexpr float kHoldRadius = 0.45F;
constexpr float kHoldFillAlpha = 0.45F;
constexpr float kBarWidth = 0.05F;
constexpr float kArrowMetres = 0.16F;
// Lines run from -12 to 12 m inclusive, so there are 25 rows and 25 columns, each 24 m long.
constexpr int kGridReachMetres = 12;
constexpr float kGridAlpha = 0.3F;
constexpr float kGridLineWidth = 0.008F;
constexpr float kPromptTextWidth = 0.24F;
// Each value becomes one tile, in this order: left turns come first and the finest steps meet in
// the middle.
constexpr std::array kTurnStepsDeg{-5.0F, -1.0F, -0.2F, 0.2F, 1.0F, 5.0F};

// The line is returned so that callers can finish it; circles pass no points here and call
// SetCircle afterwards.
LineRenderer& AddLine(Object& parent, std::string name, std::vector<Vec3> points, float width = kLineWidth) {
  auto& line = parent.AddChild(std::move(name)).Add<LineRenderer>(width, Theme::kAccent);
  line.points = std::move(points);
  return line;
}

// A ring that fills from its middle while the hold runs.
void BuildHoldIndicator(Object& indicator, float seconds) {
  AddLine(indicator, "Ring", {}).SetCircle(kHoldRadius);
  Object& fill = indicator.AddChild("Fill");
  fill.Add<MeshRenderer>(Mesh::Create(Primitives::Disc(kHoldRadius))).color = Theme::kAccent.WithAlpha(kHoldFillAlpha);
  auto& scaler = fill.Add<CurveScaler>();
  // The curve climbs evenly from 0 to 1 and ScalingTime spreads it over the hold, so the disc,
  // which has the ring's radius, reaches the ring as the hold completes.
  scaler.ScalingCurve = Curve::Linear({{0, 0}, {1, 1}});
  scaler.ScalingTime = seconds;
}

void BuildShaft(Object& shaft) {
  auto& pole = AddLine(shaft, "Pole", {kZero, kUp * kShaftHeight});
  // The pole fades from the full accent colour at the floor to 0.3 alpha at its top, 1.4 m up.
  pole.endColor = Theme::kAccent.WithAlpha(kGridAlpha);
  auto& foot = AddLine(shaft, "Foot", {});
  foot.SetCircle(kShaftFootRadius);
  auto& pulser = shaft.Add<GraphicColorPulser>();
  pulser.TargetRenderer = foot;
  pulser.StartColor = Theme::kAccent;
  // The curve is 0 at the start, 1 after 0.5 s and 0 again after 1 s. Equal ends let the loop
  // repeat without a jump.
  pulser.PulseCurve = Curve::Linear({{0, 0}, {kPulseSeconds, 1}, {1, 0}}, Wrap::Loop);
}

void BuildFloorGrid(Object& grid) {
  constexpr float kReach = kGridReachMetres;
  for (int metre = -kGridReachMetres; metre <= kGridReachMetres; ++metre) {
    const auto at = static_cast<float>(metre);
    // Only the alpha is lowered, which keeps the accent colour that AddLine has set.
    AddLine(grid, "Row", {{-kReach, 0, at}, {kReach, 0, at}}, kGridLineWidth).color.a = kGridAlpha;
    AddLine(grid, "Column", {{at, 0, -kReach}, {at, 0, kReach}}, kGridLineWidth).color.a = kGridAlpha;
  }
}

// Gives the cursor on the floor. The tracking space's origin lies on the floor, so the finder stays at height 0.
Object& BuildFloor(Object& floor) {
  auto& finder = floor.AddChild("Floor finder").Add<FloorCursor>();
  finder.cursor = finder.Owner().AddChild("Floor cursor");
  floor.Add<FloorManager>().floorFinder = finder.Owner();

  auto& observer = floor.AddChild("Spatial awareness").Add<SpatialMeshObserver>();
  observer.mesh = observer.Owner().AddChild("Floor grid");
  // The grid stays hidden until something activates it; its lines can still be added below while
  // it is inactive.
  observer.mesh->SetActive(false);
  BuildFloorGrid(*observer.mesh);
  floor.Add<SpatialMeshObserverHandler>().spatialAwareness = observer.Owner();
  return *finder.cursor;
}

void BuildPositionPlacer(Object& body, Object& floorCursor) {
  auto& mover = body.Add<ShaftOriginBodyMover>();
  mover.tracked = floorCursor;
  mover.smoothSeconds = kShaftSmoothSeconds;
  mover.secondsToAim = kSecondsToAim;
  mover.ShaftObject = body.AddChild("Shaft");
  BuildShaft(*mover.ShaftObject);
  // The duration is copied when the placer is built, so the callback does not depend on the local
  // reference to the mover. A later change to TimeToKeepPosition would not reach the indicator's
  // fill time.
  mover.hold.ScalerTemplate = [seconds = mover.hold.TimeToKeepPosition](Object& indicator) {
    BuildHoldIndicator(indicator, seconds);
  };
}

void BuildHeadingPlacer(Object& body) {
  auto& placer = body.Add<HeadingPlacer>();
  auto& bar = AddLine(body, "Heading bar", {kZero, kForward}, kBarWidth);
  // The bar runs along local z, so facing local y lays it flat, with its 0.05 m width across the
  // heading.
  bar.facing = LineFacing::LocalY;
  placer.IndicatorObject = bar.Owner();
  placer.hold.ScalerTemplate = [seconds = placer.hold.TimeToKeepPosition](Object& indicator) {
    BuildHoldIndicator(indicator, seconds);
    // The tip lies 0.45 + 2 * 0.16 = 0.77 m ahead, and the two wings end 0.16 m behind it, at 0.61
    // m. The arrow therefore stays clear of the ring.
    const Vec3 tip = kForward * (kHoldRadius + 2 * kArrowMetres);
    AddLine(indicator, "Arrow", {tip + (kLeft + kBack) * kArrowMetres, tip, tip + (kRight + kBack) * kArrowMetres});
  };
}

void BuildTurnTool(Object& tool) {
  // The buttons' callbacks copy this Ref and run long after the function has returned.
  const Ref<WorldRotator> rotator = tool.Add<WorldRotator>();
  tool.Add<HeadBillboard>().smoothing = false;
  // It appears a metre away.
  tool.SetLocalScale(1 / Theme::kReadingDistance);
  Object& panel = Widgets::Panel(tool, "Turn tool panel");
  Widgets::Heading(panel, "Centering");
  Widgets::Caption(panel, "Turn the display until its indicator is centred on the drone.");
  Object& row = Widgets::Row(panel, {.along = Align::Fill});
  for (const float step : kTurnStepsDeg) {
    // The format has one part for positive and one for negative numbers, with a decimal only where
    // needed: 0.2 reads +0.2°, 5 reads +5° and -1 reads -1°.
    OnPress(Widgets::Tile(row, FormatNumber(step, "+0.#°;-0.#°"), step < 0 ? Icon::RotateLeft : Icon::RotateRight),
            [rotator, step] { rotator->AdjustHeading(step); });
  }
  OnPress(Widgets::Button(panel, "Done", Icon::Check, ButtonKind::Primary), [rotator] { rotator->EndAdjustment(); });
}

void BuildCalibrationPanel(const Stage& stage) {
  // The manager goes under the stage's managers and not on the panel, because what is on the belt
  // gets no Start until the belt first shows.
  auto& controls = stage.managers.AddChild("Calibration controls").Add<CalibrationControlsManager>();
  controls.IconWarning = Icon::Warning;
  controls.IconOK = Icon::CheckCircle;
  controls.IconPositionWaiting = Icon::MyLocation;
  controls.IconHeadingWaiting = Icon::Navigation;
  controls.calibrationDoneAudioEvent = Audio::Cues::kCalibrationDone;

  Object& panel = Widgets::Panel(stage.calibration, "Calibration panel");
  Object& top = Widgets::Row(panel, {.across = Align::Center});
  Widgets::Grow(Widgets::Heading(top, "Calibration"));
  controls.statusIcons = AddStatusIcon(top);
  Object& grid = Widgets::Grid(panel, 2);
  BindButton(Widgets::Button(grid, "Set Drone Position", Icon::MyLocation, ButtonKind::Primary),
             ButtonTarget::SetInitialDronePositionBtn);
  BindButton(Widgets::Button(grid, "Set Drone Heading", Icon::Navigation, ButtonKind::Primary),
             ButtonTarget::SetInitialDroneHeadingBtn);
  BindButton(Widgets::Button(grid, "Adjust Centering", Icon::CenterFocusStrong), ButtonTarget::AdjustWorldHeadingBtn);
  BindButton(Widgets::Button(grid, "Reset Positioning", Icon::Replay), ButtonTarget::RecalibrationBtn);
}

void BuildPrompt(const Stage& stage) {
  // The component sits apart from the panel it shows, so hiding the panel does not deactivate the
  // prompt itself.
  auto& prompt = stage.managers.AddChild("Calibration prompt").Add<CalibrationPrompt>();
  prompt.panel = Widgets::Panel(stage.hudPrompt, "Calibration prompt panel");
  // The prompt only informs, so it must not catch the pointer in front of other things.
  prompt.panel->Get<Interactable>()->takesPointer = false;
  prompt.panel->SetActive(false);
  Object& row = Widgets::Row(*prompt.panel, {.across = Align::Center});
  Widgets::Symbol(row, Icon::MyLocation, Theme::kAccent);
  prompt.text = Widgets::Grow(Widgets::Paragraph(row, {}, kPromptTextWidth));
}

}  // namespace

void BuildCalibration(const Stage& stage) {
  Object& state = stage.managers.AddChild("Application state");
  state.Add<AppStateManager>();
  state.Add<AppStateReporter>();

  Object& calculators = stage.managers.AddChild("Calculators");
  calculators.Add<FlightAltitudeCalculator>();
  calculators.Add<OriginCalculator>();
  calculators.Add<UserLocationCalculator>();

  Object& tools = stage.root.AddChild("Calibration tools");
  Object& floorCursor = BuildFloor(tools.AddChild("Floor"));
  BuildPositionPlacer(tools.AddChild("Position placer"), floorCursor);
  BuildHeadingPlacer(tools.AddChild("Heading placer"));
  BuildTurnTool(tools.AddChild("Turn tool"));
  BuildCalibrationPanel(stage);
  BuildPrompt(stage);
}

}  // namespace Corvendale::Ui
