/*
 * Assembles the objects that show where the drone is and will be. The predicted drone is built
 * first, because the indicator takes it as the object to follow. The indicator's brackets,
 * blocker, panel, height line and hazard warning are handed over as builder functions instead of
 * being built here. The prediction and its slider share one starting look-ahead, so they agree
 * until the user moves the slider.
 */
#include "hud/scene/indicator_scene.h"

#include "engine/widgets/solvers.h"
#include "hud/indicator/hazard_warning.h"
#include "hud/indicator/prediction.h"
#include "hud/scene/symbols.h"
#include "ui/behaviours/scaling.h"
#include "ui/behaviours/slider_handler.h"
#include "ui/scene/panel_parts.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

// Tied to the indicator's smoothing time so that the lead cancels the lag; a separate number here
// would leave the indicator ahead of the drone or behind it.
constexpr float kLookAheadSeconds = DroneIndicator::kSmoothSeconds;
constexpr float kLongestLookAheadSeconds = 2;
constexpr float kRawMarkerMetres = 0.3F;

// Just beyond the lower sight line, at any distance.
constexpr Vec3 kHeightLineAnchor{0, -0.71F, 0};
constexpr Vec3 kHeightLineAnchorOffset{0, -0.016F, 0};

constexpr Vec2 kHazardLabelSize{0.05F, 0.019F};

// The provider sits on the marker and the setter on the ball, which is pointed back at the marker
// for its material. Only the ball is scaled, so the marker itself keeps a scale of one for
// anything else added to it.
void BuildRawMarker(Object& marker) {
  marker.Add<RawDroneIndicator>();
  marker.Add<MaterialProvider>();
  Object& ball = marker.AddChild("Ball");
  ball.SetLocalScale(kRawMarkerMetres);
  ball.Add<MeshRenderer>(Mesh::Sphere());
  ball.Add<Video::MaterialSetter>().materialProvider = marker;
}

void BuildBrackets(Object& brackets) { brackets.Add<DroneIndicatorBrackets>().color = Theme::kText; }

// It shows nothing itself, but keeps what is drawn behind the drone from covering the real one.
void BuildBackgroundBlocker(Object& blocker) {
  blocker.Add<DroneIndicatorBackgroundBlocker>();
  Object& disc = blocker.AddChild("Disc");
  // Turns the disc's up axis to point back, so that it stands upright instead of lying flat.
  disc.SetLocalRotation(FromToRotation(kUp, kBack));
  disc.Add<MeshRenderer>(Mesh::Create(Primitives::Disc())).material.blend = Blend::DepthOnly;
}

void BuildSensoredHeight(Object& object) {
  auto& line = object.Add<DroneIndicatorSensoredHeightVisualizer>();
  line.bracketAnchor = kHeightLineAnchor;
  line.bracketAnchorOffset = kHeightLineAnchorOffset;
  line.color = Theme::kAccent;
}

// Builds one measured distance: a line, and a label on a holder that turns and scales. The line is
// a child of the drawing and not of the holder, so the holder's billboard and scaling leave it
// alone.
HazardDrawingManager::Dimension AddDimension(Object& drawing, const std::string& name, Color color) {
  Object& holder = drawing.AddChild(name + " label");
  holder.Add<Billboard>();
  holder.Add<Ui::FixedRelativeScaleAtDistance>(1 / Theme::kReadingDistance);
  holder.Add<SortingGroup>().order = 1;
  auto& backing = holder.AddChild("Backing").Add<Shape>(kHazardLabelSize, Theme::kPanel);
  backing.cornerRadius = Theme::kControlRadius;
  Text& label = AddFigure(holder, "Distance", {}, {Theme::kBodySize, color, TextAlign::Center, true});
  // Backing and figure need the same depth test: with only one of them set to Always, nearer
  // geometry could hide one and leave the other.
  backing.material.depthTest = label.material.depthTest = DepthTest::Always;
  return {RimmedLine::Create(drawing, name + " line", color), label, holder};
}

void BuildHazardWarning(Object& warning) {
  warning.SetLayer(Layers::HazardWarning);
  auto& drawing = warning.AddChild("Drawing").Add<HazardDrawingManager>();
  drawing.horizontal = AddDimension(drawing.Owner(), "Horizontal", Theme::kCaution);
  drawing.vertical = AddDimension(drawing.Owner(), "Vertical", Theme::kAccent);
  drawing.direct = AddDimension(drawing.Owner(), "Direct", Theme::kWarning);
  // Divided by the same reading distance as the label's scale in AddDimension, so the room grows
  // with distance as the labels do. Change the two together, or labels and the room kept for them
  // no longer match.
  drawing.labelRoom = (kHazardLabelSize + Theme::kTightSpacing) / Theme::kReadingDistance;
  drawing.warningParticles = drawing.Owner().AddChild("Ripples").Add<WarningRipples>(Theme::kWarning);
  drawing.warningParticles->Owner().Add<Billboard>();
  warning.Add<DroneIndicatorHazardWarning>().drawingManager = drawing;
}

}  // namespace

Object& BuildPredictedDrone(Object& worldRoot) {
  Object& predicted = worldRoot.AddChild("Predicted drone");
  auto& position = predicted.Add<PredictedDroneIndicator>();
  position.futureDeltaTime = kLookAheadSeconds;
  position.rawTemplate = BuildRawMarker;
  position.material.color = Theme::kCaution;
  // The height indicator has a look-ahead of its own, which must start equal to the position's, or
  // the height would belong to another moment than the place.
  predicted.Add<PredictedDroneHeightIndicator>().futureDeltaTime = kLookAheadSeconds;
  return predicted;
}

// The followed object must exist already; BuildHud passes the result of BuildPredictedDrone
// straight in.
DroneIndicator& BuildDroneIndicator(Object& parent, Object& followed) {
  Object& object = parent.AddChild("Drone indicator");
  object.SetTag(kDroneIndicatorTag);
  auto& indicator = object.Add<DroneIndicator>();
  indicator.predictedDroneIndicator = followed;
  indicator.bracketsTemplate = BuildBrackets;
  indicator.backgroundBlockerTemplate = BuildBackgroundBlocker;
  indicator.detachablePanelTemplate = BuildDronePanel;
  indicator.sensoredHeightVisualizerTemplate = BuildSensoredHeight;
  indicator.hazardWarningTemplate = BuildHazardWarning;
  object.Add<IndicatorViewModeReactor>();
  return indicator;
}

// The slider starts at the value BuildPredictedDrone uses, so adding it does not change the
// prediction. It goes up to 2 seconds and shows one decimal.
void AddLookAheadControl(Object& column) {
  Ui::SliderHandler& slider = Ui::AddSlider(column, {.maxValue = kLongestLookAheadSeconds,
                                                     .currentValue = kLookAheadSeconds,
                                                     .sliderName = "Look-ahead, s",
                                                     .currentValueFormat = "{0:0.0}"});
  slider.Owner().Add<PredictedFutureDeltaControl>().slider = slider;
}

}  // namespace Corvendale::Hud
