#include "traffic/distance/position_line.h"

#include <array>
#include <cmath>

#include "core/settings/user_data.h"
#include "engine/scene/frame.h"
#include "engine/scene/scene.h"
#include "hud/indicator/detachable_panel.h"
#include "hud/indicator/elements.h"
#include "services/events/calibration_events.h"
#include "services/events/drone_events.h"
#include "services/events/map_events.h"
#include "traffic/distance/distance_text.h"
#include "traffic/distance/line_parts.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Traffic {

using namespace Engine;
using Maps::ShowSegment;

namespace {

constexpr double kDistancePeriodSeconds = 0.5;
// Shorter ones are not drawn, in metres.
constexpr float kShortestLine = 0.3F;
// The line up stops short of the drone, so as not to cross its indicator.
constexpr float kAboveGroundReach = 0.8F;

}  // namespace

// Position line

void DronePositionLine::Start() {
  if (UserDataFile::Load().ExperimentalNewMarkerSystemUsed) return Owner().Destroy();
  groundLine = CreateLine("Ground line", groundLineTemplate);
  undergroundLine = CreateLine("Underground line", undergroundLineTemplate);
  abovegroundLine = CreateLine("Above-ground line", aboveGroundLineTemplate);
  SetObjectsVisibility(false);

  listeners.OnEvent<ApplicationStateEvent>([this](const ApplicationStateEvent& state) {
    appState = state.State;
    SetObjectsVisibility(appState == ApplicationStates::Calibrated);
  });
  listeners.OnEvent<WorldOriginPositionEvent>(
      [this](const WorldOriginPositionEvent& origin) { originPos = origin.Position; });
  listeners.OnEvent<DroneSmoothedPositionEvent>([this](const DroneSmoothedPositionEvent& drone) {
    dronePos = drone.Position;
    hasDrone = true;
  });
  listeners.OnEvent<FloorLevelEvent>([this](const FloorLevelEvent& floor) { floorLevel = floor.Level; });

  Services::Send(HomeDroneDistanceTextEvent(false));
  StartTask(DistanceRoutine());
}

LineRenderer& DronePositionLine::CreateLine(std::string name, const Template& look) {
  return AddWorldLine(Owner(), std::move(name), look);
}

void DronePositionLine::SetObjectsVisibility(bool visible) {
  for (const Ref<Object>& object : LineObjects) {
    if (object) object->SetActive(visible);
  }
  for (LineRenderer* line : {groundLine.Get(), undergroundLine.Get(), abovegroundLine.Get()}) {
    if (line != nullptr) line->Owner().SetActive(visible);
  }
  if (DistanceTextParent) DistanceTextParent->SetActive(visible);
}

Vec3 DronePositionLine::TerrainUnder(const Vec3& position) const {
  if (!map) return WithY(position, floorLevel);
  return WithY(position, map->GeoToWorld(map->WorldToGeo(position), true).y);
}

void DronePositionLine::Update() {
  if (appState != ApplicationStates::Calibrated || !hasDrone) return;
  // The lines lie just above the floor, where the world's origin is.
  const float lineHeight = OffsetUpFromFloor + floorLevel;
  const Vec3 origin = WithY(originPos, lineHeight);
  Owner().SetPosition(WithY(originPos, floorLevel));
  floorPos = WithY(dronePos, lineHeight);
  if (HorizontalDistance(origin, floorPos) > 0) Owner().SetRotation(LookRotation(WithY(floorPos - origin, 0)));

  const Vec3 ground = TerrainUnder(dronePos);
  ShowSegment(*groundLine, SegmentIf(Distance(origin, floorPos) > kShortestLine, origin, floorPos));
  const Vec3 reach = ground + (dronePos - ground) * kAboveGroundReach;
  if (dronePos.y < ground.y) {
    ShowSegment(*undergroundLine, SegmentIf(Distance(floorPos, reach) > kShortestLine, floorPos, reach));
    ShowSegment(*abovegroundLine, std::nullopt);
  } else {
    const bool isHighEnough = (dronePos.y - ground.y) * kAboveGroundReach > kShortestLine;
    ShowSegment(*abovegroundLine, SegmentIf(isHighEnough, floorPos.y > ground.y ? floorPos : ground, reach));
    ShowSegment(*undergroundLine, SegmentIf(Distance(floorPos, ground) > kShortestLine, floorPos, ground));
  }
  if (groundPoint) groundPoint->SetPosition(ground);
  if (DistanceTextParent) DistanceTextParent->SetPosition(floorPos);
}

Task<> DronePositionLine::DistanceRoutine() {
  for (;;) {
    co_await WaitSeconds(kDistancePeriodSeconds);
    if (appState != ApplicationStates::Calibrated) continue;
    const float distance = hasDrone ? HorizontalDistance(originPos, dronePos) : 0;
    Services::Send(distance >= kShortestShownMetres ? HomeDroneDistanceTextEvent(distance)
                                                    : HomeDroneDistanceTextEvent(false));
  }
}

// Range arcs

ArcBracket ArcsAt(float distance) {
  // The upper bound of each bracket; past the last only the outermost arc shows.
  static constexpr std::array<float, 11> kBounds{5, 10, 20, 30, 40, 50, 75, 100, 150, 200, 250};
  if (!(distance > 3)) return {};
  if (distance <= kBounds[0]) return {0, false};
  for (int i = 1; i < static_cast<int>(kBounds.size()); ++i) {
    if (distance <= kBounds[i]) return {i - 1, true};
  }
  return {static_cast<int>(kBounds.size()) - 1, false};
}

void HorizontalArcsManager::OnCreated() {
  usesEntities = UserDataFile::Load().ExperimentalNewMarkerSystemUsed;
  if (usesEntities) {
    listeners.OnEvent<OriginLocationEvent>([this](const OriginLocationEvent& event) { origin = event.Origin; });
    listeners.OnEvent<IndicatorFocusEvent>([this](const IndicatorFocusEvent& focus) {
      focusedId = focus.Id;
      droneLocation = {};
    });
    listeners.OnTelemetry<DroneLocation>([this](const DroneLocation& location) {
      if (location.EntityId == focusedId) droneLocation = location.Value;
    });
  } else {
    listeners.OnEvent<DroneSmoothedPositionEvent>(
        [this](const DroneSmoothedPositionEvent& drone) { dronePos = drone.Position; });
  }
  listeners.OnEvent<ApplicationStateEvent>([this](const ApplicationStateEvent& state) { appState = state.State; });
  listeners.OnEvent<MapInitialisationEvent>(MapInitialisationEvent::When(MapTarget::WorldsizeMap),
                                            [this](const MapInitialisationEvent& event) {
                                              mapInitialised = event.State == InitState::Initialised;
                                              if (!mapInitialised) arcObjectsParent->SetActive(false);
                                            });
  arcObjectsParent->SetActive(false);
}

std::optional<Vec3> HorizontalArcsManager::DroneHere() const {
  if (!usesEntities) {
    if (!dronePos) return std::nullopt;
    return WithY(Owner().InverseTransformPoint(*dronePos), 0);
  }
  if (!origin.HasValue() || !droneLocation.HasValue()) return std::nullopt;
  const LocationCartesian metres = droneLocation.ToLocationCartesian(origin.ToMercator());
  return Vec3(static_cast<float>(metres.Easting), 0, static_cast<float>(metres.Northing));
}

void HorizontalArcsManager::Update() {
  if (appState != ApplicationStates::Calibrated || !mapInitialised) return;
  const std::optional<Vec3> drone = DroneHere();
  if (!drone) return arcObjectsParent->SetActive(false);
  UpdateArcs(*drone);
  UpdateOrientation(*drone);
}

void HorizontalArcsManager::UpdateArcs(const Vec3& drone) {
  distance = Length(drone);
  const ArcBracket bracket = ArcsAt(distance);
  for (std::size_t i = 0; i < arcObjectsParent->ChildCount(); ++i) {
    arcObjectsParent->Child(i).SetActive(bracket.Shows(static_cast<int>(i)));
  }
}

void HorizontalArcsManager::UpdateOrientation(const Vec3& drone) {
  const bool shown = distance > kShortestShownMetres;
  arcObjectsParent->SetActive(shown);
  if (shown) arcObjectsParent->SetLocalRotation(LookRotation(drone));
}

// Height line

void DroneHeightLine::Start() {
  lineObject = Owner().Child(0);
  lineObject->SetActive(false);
  listeners.OnEvent<DroneSmoothedPositionEvent>(
      [this](const DroneSmoothedPositionEvent& drone) { dronePos = drone.Position; });
  listeners.OnEvent<ApplicationStateEvent>([this](const ApplicationStateEvent& state) {
    appState = state.State;
    lineObject->SetActive(appState == ApplicationStates::Calibrated);
  });
}

void DroneHeightLine::Update() {
  if (appState != ApplicationStates::Calibrated) return;
  const Vec3 heightVec = Owner().Position() - dronePos;
  const Vec3 scale = Owner().LocalScale();
  Owner().SetLocalScale({scale.x, Length(heightVec), scale.z});
}

namespace {

constexpr float kLabelStepDeg = 2;
// Kept between a label and what it keeps clear of, as seen, in units of the distance ahead: about half a degree, as
// between two panels, so that a panel that moves on a little before the frame is drawn does not reach the label.
constexpr float kClearance = 0.01F;

// On the label's circle, this far from the line to the drone on its own side; less than nothing is on the other.
Vec3 PlaceAt(const ArcLabelsClearOfPanels::Label& label, float deg) {
  const float side = label.endDeg < 0 ? -1 : 1;
  return AngleAxis(side * deg, kUp) * (kForward * label.radius);
}

// As seen from the head, in units of the distance ahead; none behind the eye.
std::optional<Vec2> SeenPoint(const Object& head, const Vec3& point) {
  const Vec3 seen = head.InverseTransformPoint(point);
  if (seen.z < Ui::kNearestSeenDepth) return std::nullopt;
  return Vec2(seen) / seen.z;
}

// The square that a drone's brackets frame, as seen from the head: their arcs stand one unit to each side of their
// object, which faces the head. None while they are hidden or reach behind the eye.
std::optional<Ui::SeenRect> SeenBrackets(const Object& head, const Object& brackets) {
  if (!brackets.IsActiveInHierarchy()) return std::nullopt;
  std::optional<Ui::SeenRect> seen;
  for (const Vec3& corner : {Vec3{-1, -1, 0}, Vec3{-1, 1, 0}, Vec3{1, -1, 0}, Vec3{1, 1, 0}}) {
    const auto point = SeenPoint(head, brackets.TransformPoint(corner));
    if (!point) return std::nullopt;
    seen = seen ? Ui::SeenRect{glm::min(seen->min, *point), glm::max(seen->max, *point)} : Ui::SeenRect{*point, *point};
  }
  return seen;
}

}  // namespace

void ArcLabelsClearOfPanels::Start() {
  for (const Label& label : labels) {
    if (!label.pill) {
      lookedUp.emplace_back();
      continue;
    }
    auto* group = label.pill->Get<AlphaGroup>();
    lookedUp.push_back(LookedUp{Ui::SeenShape(*label.pill), group != nullptr ? Ref(*group) : Ref<AlphaGroup>()});
  }
  for (auto* column : Head().AllInChildren<Ui::HudArea>()) columns.emplace_back(*column);
}

void ArcLabelsClearOfPanels::SeeTaken(const Object& head) {
  taken.clear();
  const auto take = [this](const std::optional<Ui::SeenRect>& seen) {
    if (seen) taken.push_back(*seen);
  };
  // The wings change only as panels come and go: what each is seen by is looked up again only then.
  std::size_t next = 0;
  std::size_t nextPanel = 0;
  bool panelsChanged = false;
  for (Hud::DetachablePanelHudClearance* panel : Hud::DetachablePanelHudClearance::All()) {
    if (nextPanel == panels.size() || panels[nextPanel].Get() != panel) {
      panels.erase(panels.begin() + static_cast<std::ptrdiff_t>(nextPanel), panels.end());
      panels.emplace_back(*panel);
      panelsChanged = true;
    }
    ++nextPanel;
    for (const Ref<Object>& wing : panel->wings) {
      if (!wing) continue;
      if (next == wings.size() || wings[next].wing.Get() != wing.Get()) {
        wings.erase(wings.begin() + static_cast<std::ptrdiff_t>(next), wings.end());
        wings.push_back({wing, Ui::SeenShape(*wing)});
      }
      take(wings[next++].shape.From(head));
    }
  }
  wings.erase(wings.begin() + static_cast<std::ptrdiff_t>(next), wings.end());
  if (panelsChanged || nextPanel != panels.size()) {
    panels.erase(panels.begin() + static_cast<std::ptrdiff_t>(nextPanel), panels.end());
    brackets.clear();
    Scene::Current().Root().ForEachInChildren<Hud::DroneIndicatorBrackets>(
        [this](const Hud::DroneIndicatorBrackets& found) { brackets.emplace_back(found.Owner()); });
  }
  for (const Ref<Object>& frame : brackets) {
    if (frame) take(SeenBrackets(head, *frame));
  }
  for (WorldDistanceTag* tag : WorldDistanceTag::All()) take(tag->Seen());
  // A waypoint's or a marker's sign in the world stands where it is placed, and may lie over an arc.
  for (const Ui::KeptClearSign* sign : Ui::KeptClearSign::All()) take(Ui::Seen(head, sign->Owner()));
  for (const Ref<Ui::HudArea>& column : columns) {
    if (column) take(column->SeenFrom(head));
  }
  if (!belt) return;
  // The belt lists a few more as the big map's controls join it, and the information of each marker, drone or mission
  // docked beside the map from its making.
  if (beltPanelsListed != belt->panels.size() || beltPanelsJoined != belt->Joined()) {
    beltPanelsListed = belt->panels.size();
    beltPanelsJoined = belt->Joined();
    beltPanels.clear();
    for (const Ref<Object>& panel : belt->panels) {
      if (panel) beltPanels.push_back({panel, Ui::SeenShape(*panel)});
    }
  }
  for (const SeenWing& panel : beltPanels) {
    if (panel.wing) take(panel.shape.From(head));
  }
}

bool ArcLabelsClearOfPanels::IsClear(const Ui::SeenRect& pill) const {
  const Ui::SeenRect around{pill.min - kClearance, pill.max + kClearance};
  return std::ranges::none_of(taken, [&](const Ui::SeenRect& rect) { return rect.Intersects(around); });
}

std::optional<ArcLabelsClearOfPanels::Spot> ArcLabelsClearOfPanels::ClearPlace(const Object& head, const Label& label,
                                                                               const Ui::SeenShape& pill) const {
  const float end = std::abs(label.endDeg);
  // The pill faces the head at a constant apparent size, so wherever on the circle its place goes, it is seen as far
  // from it as it is now: it is measured once, where it stands, and only its place is seen at each step.
  const auto now = pill.From(head);
  const auto here = SeenPoint(head, label.place->Position());
  if (!now || !here) return Spot{end};
  const Object& circle = *label.place->Parent();
  const int steps = static_cast<int>(2 * end / kLabelStepDeg);
  for (int step = 0; step <= steps; ++step) {
    const float deg = end - static_cast<float>(step) * kLabelStepDeg;
    const auto there = SeenPoint(head, circle.TransformPoint(PlaceAt(label, deg)));
    if (!there) return Spot{deg};
    const Vec2 move = *there - *here;
    const Ui::SeenRect seen{now->min + move, now->max + move};
    if (IsClear(seen)) return Spot{deg, seen};
  }
  return std::nullopt;
}

void ArcLabelsClearOfPanels::OnEnabled() {
  frames = Scene::Current().On(Phase::AfterLateUpdate, [this] { Place(); });
}

void ArcLabelsClearOfPanels::Place() {
  const auto isShown = [](const Label& label) { return label.place && label.place->IsActiveInHierarchy(); };
  if (std::ranges::none_of(labels, isShown)) {
    for (std::optional<LookedUp>& looked : lookedUp) {
      if (looked) looked->shown = false;
    }
    return;
  }
  const Object& head = Head();
  SeeTaken(head);
  for (std::size_t i = 0; i < labels.size() && i < lookedUp.size(); ++i) {
    const Label& label = labels[i];
    if (!lookedUp[i]) continue;
    LookedUp& looked = *lookedUp[i];
    // An arc that has just come into view has its label sized for its distance only as the frame is drawn: the label
    // waits for that frame before it is measured, and shows from the one after.
    const bool cameInView = !std::exchange(looked.shown, isShown(label));
    if (!looked.shown || !label.pill) continue;
    const std::optional<Spot> clear = ClearPlace(head, label, looked.pill);
    label.place->SetLocalPosition(PlaceAt(label, clear ? clear->deg : std::abs(label.endDeg)));
    const bool showing = clear && !cameInView;
    if (looked.group) looked.group->alpha = showing ? 1 : 0;
    // Where the two arcs lie close in the view, the farther one's label keeps clear of the nearer one's.
    if (showing && clear->seen) taken.push_back(*clear->seen);
  }
}

}  // namespace Corvendale::Traffic
