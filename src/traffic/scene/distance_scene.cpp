#include "traffic/scene/distance_scene.h"

#include <fmt/format.h>

#include "core/tools/number_format.h"
#include "engine/widgets/theme.h"
#include "hud/indicator/detachable_panel.h"
#include "maps/behaviours.h"
#include "maps/scene/marker_templates.h"
#include "maps/scene/visualisers_scene.h"
#include "traffic/distance/distance_lines.h"
#include "traffic/distance/position_line.h"
#include "traffic/scene/traffic_parts.h"

namespace Corvendale::Traffic {

using namespace Engine;

namespace {

// The radii of the range arcs, metres; HorizontalArcsManager shows the two that bracket the drone.
constexpr std::array<float, 11> kArcRadii{5, 10, 20, 30, 40, 50, 75, 100, 150, 200, 250};
constexpr float kArcHalfSpanDeg = 12;
constexpr int kArcCorners = 24;
constexpr Color kArcColor = Theme::kText.WithAlpha(0.55F);

// In the real surroundings, metres; they never get thinner than their pixels.
constexpr float kWorldLineWidth = 0.03F;
constexpr float kWorldLinePixels = 2.5F;
constexpr float kArcWidth = 0.05F;
constexpr float kArcPixels = 2;
constexpr Color kGroundLineColor = Theme::kAccent;
constexpr Color kUpLineColor = Theme::kAccent.WithAlpha(0.7F);
constexpr Color kUndergroundLineColor = Theme::kMutedText.WithAlpha(0.6F);
constexpr float kUndergroundDashMetres = 0.15F;
// At reading distance, as the ring keeps its apparent size.
constexpr float kWorldRingRadius = 0.012F;
constexpr float kFrontRingRadius = 0.004F;
constexpr Vec2 kDistanceTagOffset{0, -0.022F};
constexpr Vec2 kArcTagOffset{0, 0.012F};

Template LineLook(Color color, float width, float pixels, float dash = 0) {
  return [=](Object& object) {
    LineRenderer& line = Maps::AddMapLine(object, "Line", color);
    line.width = width;
    line.minPixels = pixels;
    line.dashLength = dash;
  };
}

// A ring lying on the ground, of constant apparent size.
Object& AddGroundRing(Object& parent, float radius, Color color) {
  Object& ring = parent.AddChild("Ground ring");
  ring.Add<Maps::ApparentSize>();
  Maps::AddMapLine(ring, "Ring", color).SetCircle(radius, 32);
  return ring;
}

enum class TagPlace { OnAMap, InTheWorld };

// The distance under the drone, on a dark pill; `owner` carries its receiver, which must stay active. In the world, the
// HUD gives way to it and the range arcs' labels keep clear of it.
DroneDistanceTextEventReceiver& AddDistanceLabel(Object& owner, Object& parent, TagPlace place) {
  Text& text = Maps::AddTag(parent, "Distance", kDistanceTagOffset);
  // Far out, it lies inside the drone's brackets, across the lower sight line: it is drawn over them, to read whole.
  text.Owner().GetInParents<SortingGroup>()->order = Maps::kDroneSignOrder;
  auto& receiver = owner.Add<DroneDistanceTextEventReceiver>();
  receiver.text = text;
  receiver.body = text.Owner().Parent();  // the pill
  if (place == TagPlace::InTheWorld) {
    receiver.body->Add<WorldDistanceTag>();
    receiver.body->Add<Ui::KeptClearSign>();
  }
  receiver.body->SetActive(false);
  return receiver;
}

void BuildFrontIndicator(Object& object) {
  auto* visualiser = object.Get<Maps::SmallMapDroneEntityVisualiser>();
  auto& indicator = object.Add<FrontDistanceIndicatorInstance>();
  if (visualiser != nullptr) indicator.drone = visualiser->marker;
  indicator.lineTemplate = [](Object& line) { Maps::AddMapLine(line, "Line", Theme::kAccent); };
  indicator.groundRing = AddGroundRing(object, kFrontRingRadius, Theme::kAccent);
  indicator.distanceTextParent = object.AddChild("Distance holder");
  indicator.distanceText = AddDistanceLabel(object, *indicator.distanceTextParent, TagPlace::OnAMap);
}

void BuildWorldSizeIndicator(Object& object) {
  auto* visualiser = object.Get<Maps::WorldSizeDroneEntityVisualiser>();
  auto& indicator = object.Add<WorldsizeDistanceIndicatorInstance>();
  if (visualiser != nullptr) indicator.drone = visualiser->droneHolder;
  indicator.lineTemplate = LineLook(kGroundLineColor, kWorldLineWidth, kWorldLinePixels);
  indicator.verticalLineTemplate = LineLook(kUpLineColor, kWorldLineWidth, kWorldLinePixels);
  indicator.undergroundLineTemplate =
      LineLook(kUndergroundLineColor, kWorldLineWidth, kWorldLinePixels, kUndergroundDashMetres);
  indicator.groundRing = AddGroundRing(object, kWorldRingRadius, kGroundLineColor);
  // In the world, it marks where the drone stands over the ground, which the panels and a marker's information leave
  // in sight.
  indicator.groundRing->Add<Hud::DroneGroundRing>().line = *indicator.groundRing->Find("Ring")->Get<LineRenderer>();
  indicator.distanceTextParent = object.AddChild("Distance holder");
  indicator.distanceText = AddDistanceLabel(object, *indicator.distanceTextParent, TagPlace::InTheWorld);
}

// With the older markers: from the world's origin to the drone.
void BuildPositionLine(Object& root, Maps::MapSurface& worldSize) {
  Object& object = root.AddChild("Drone position line");
  auto& line = object.Add<DronePositionLine>();
  line.map = worldSize;
  line.groundLineTemplate = LineLook(kGroundLineColor, kWorldLineWidth, kWorldLinePixels);
  line.aboveGroundLineTemplate = LineLook(kUpLineColor, kWorldLineWidth, kWorldLinePixels);
  line.undergroundLineTemplate =
      LineLook(kUndergroundLineColor, kWorldLineWidth, kWorldLinePixels, kUndergroundDashMetres);
  Object& groundPoint = object.AddChild("Ground point");
  line.groundPoint = groundPoint;
  line.LineObjects = {AddGroundRing(groundPoint, kWorldRingRadius, kGroundLineColor)};
  line.DistanceTextParent = object.AddChild("Distance holder");
  AddDistanceLabel(object, *line.DistanceTextParent, TagPlace::InTheWorld);

  // A faint pole from the terrain all the way up to the drone.
  Object& heightLine = groundPoint.AddChild("Height line");
  heightLine.Add<DroneHeightLine>();
  Maps::AddMapLine(heightLine.AddChild("Bar"), "Line", kUpLineColor.WithAlpha(0.25F)).points = {kZero, kUp};
}

// Range arcs, lying on the floor around the world's origin and centred on +z, which the manager turns to the drone.
void BuildRangeArcs(Object& worldRoot, Ui::HudClearance& belt) {
  Object& object = worldRoot.AddChild("Range arcs");
  auto& manager = object.Add<HorizontalArcsManager>();
  manager.arcObjectsParent = object.AddChild("Arcs");
  auto& clearOfPanels = object.Add<ArcLabelsClearOfPanels>();
  clearOfPanels.belt = belt;
  for (std::size_t index = 0; index < kArcRadii.size(); ++index) {
    const float radius = kArcRadii[index];
    Object& arc = manager.arcObjectsParent->AddChild(fmt::format("Arc {} m", radius));
    LineRenderer& line = Maps::AddMapLine(arc, "Arc line", kArcColor);
    line.width = kArcWidth;
    line.minPixels = kArcPixels;
    for (int i = 0; i <= kArcCorners; ++i) {
      const float way = static_cast<float>(i) / kArcCorners;
      line.points.push_back(AngleAxis(kArcHalfSpanDeg * (2 * way - 1), kUp) * (kForward * radius));
    }
    // At an end, clear of the line to the drone, which crosses the middle; the two arcs shown have opposite ends.
    const float endDeg = index % 2 == 0 ? kArcHalfSpanDeg : -kArcHalfSpanDeg;
    Object& place = arc.AddChild("Label place", AngleAxis(endDeg, kUp) * (kForward * radius));
    Text& label = Maps::AddTag(place, "Range", kArcTagOffset);
    label.Set(FormatNumber(radius, "0 m"));
    // The drone's height line comes down across the arcs' middle, where a label may slide: it is drawn over the line,
    // to read whole, as the drone's distance is.
    label.Owner().GetInParents<SortingGroup>()->order = Maps::kDroneSignOrder;
    Object& pill = *label.Owner().Parent();
    pill.Add<AlphaGroup>();
    clearOfPanels.labels.push_back({.place = place, .pill = pill, .radius = radius, .endDeg = endDeg});
  }
}

}  // namespace

void BuildDistanceLines(const Ui::Stage& stage, const Maps::MapPlaces& places) {
  Maps::ExtendDroneVisualisers(places.front, BuildFrontIndicator);
  Maps::ExtendDroneVisualisers(places.worldSize, BuildWorldSizeIndicator);
  BuildPositionLine(stage.root, places.worldSize);
  BuildRangeArcs(stage.worldRoot, *stage.belt.Get<Ui::HudClearance>());
}

void BuildDistanceIndicators(const Ui::Stage& stage, const Maps::AllMaps& maps) { BuildDistanceLines(stage, maps); }

}  // namespace Corvendale::Traffic
