#include "traffic/distance/distance_lines.h"

#include "engine/scene/frame.h"
#include "engine/scene/scene.h"
#include "hud/indicator/detachable_panel.h"
#include "services/events/drone_events.h"
#include "services/events/map_events.h"
#include "services/events/panel_events.h"
#include "traffic/distance/line_parts.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Traffic {

using namespace Engine;
using Maps::Segment;
using Maps::ShowSegment;

namespace {

constexpr double kDistancePeriodSeconds = 0.5;
// Shorter ones are not drawn, in scene units.
constexpr float kShortestHorizontalLine = 0.3F;
constexpr float kShortestVerticalLine = 0.1F;
constexpr float kShortestUndergroundLine = 0.05F;
// The line up stops short of the drone, so as not to cross its indicator.
constexpr float kVerticalLineReach = 0.8F;
// Lifts the front map's lines off its ground, in its frame's units.
constexpr float kFrontFloorOffset = 0.002F;
// How far clear of the others a hidden distance on the front map must be to show again, in units of the distance
// ahead: without it, one that wavers at another's edge would blink.
constexpr float kDistanceClearance = 0.004F;

Ui::SeenRect Moved(Ui::SeenRect rect, const Vec2& by) {
  rect.min += by;
  rect.max += by;
  return rect;
}

Ui::SeenRect Scaled(Ui::SeenRect rect, float by) {
  rect.min *= by;
  rect.max *= by;
  return rect;
}

Ui::SeenRect Grown(Ui::SeenRect rect, float by) {
  rect.min -= Vec2(by);
  rect.max += Vec2(by);
  return rect;
}

}  // namespace

// The scene's front map indicators, in the order they were made, which keeps their distances apart once a frame, after
// every one has placed its own.
class FrontDistances {
 public:
  void Add(FrontDistanceIndicatorInstance& front) {
    if (fronts.empty()) placed = Scene::Current().On(Phase::BeforeRender, [this] { KeepApart(); });
    fronts.push_back(&front);
  }
  void Remove(FrontDistanceIndicatorInstance& front) { std::erase(fronts, &front); }

 private:
  void KeepApart();

  std::vector<FrontDistanceIndicatorInstance*> fronts;
  std::vector<std::pair<const Maps::MapSurface*, Ui::SeenRect>> shown;  // kept, to spare an allocation a frame
  Subscription placed;
};

void FrontDistances::KeepApart() {
  const Object& head = Head();
  shown.clear();
  for (FrontDistanceIndicatorInstance* front : fronts) {
    const Object* pill = front->distanceText ? front->distanceText->body.Get() : nullptr;
    if (!front->IsActiveAndEnabled() || !front->distanceWanted || !front->distanceTextParent || pill == nullptr ||
        !pill->IsActiveSelf()) {
      continue;
    }
    const Vec3 holder = head.InverseTransformPoint(front->distanceTextParent->Position());
    if (holder.z < Ui::kNearestSeenDepth) continue;
    const Vec2 anchor = Vec2(holder) / holder.z;
    // A hidden one is not laid out, so it is taken to cover what it covered when it was last seen.
    std::optional<Ui::SeenRect> seen;
    if (!front->distanceHidden) {
      seen = Ui::Seen(head, *pill);
      if (seen) front->distanceAround = Scaled(Moved(*seen, -anchor), holder.z);
    } else if (front->distanceAround) {
      seen = Moved(Scaled(*front->distanceAround, 1 / holder.z), anchor);
    }
    if (!seen) continue;
    const Ui::SeenRect kept = front->distanceHidden ? Grown(*seen, kDistanceClearance) : *seen;
    const bool clear = std::ranges::none_of(
        shown, [&](const auto& other) { return other.first == front->map.Get() && other.second.Intersects(kept); });
    if (clear == front->distanceHidden) {
      front->distanceHidden = !clear;
      front->distanceTextParent->SetActive(clear);
    }
    if (clear) shown.emplace_back(front->map.Get(), *seen);
  }
}

void DistancelineIndicatorInstance::Initialise(const Uuid& drone, Maps::MapSurface& surface) {
  id = drone;
  map = surface;
}

LineRenderer& DistancelineIndicatorInstance::CreateLine(std::string name, const Template& look) {
  return AddWorldLine(Owner(), std::move(name), look ? look : lineTemplate);
}

// World-size map

void WorldsizeDistanceIndicatorInstance::Initialise(const Uuid& drone, Maps::MapSurface& surface) {
  DistancelineIndicatorInstance::Initialise(drone, surface);
  CreateLineRenderers();
  distanceText->SetId(id);
  if (auto* ring = groundRing ? groundRing->Get<Hud::DroneGroundRing>() : nullptr) ring->drone = id;

  listeners.OnTelemetry<HomeLocation>([this](const HomeLocation& home) {
    if (IsOwn(home.EntityId)) OnHomeLocation(home);
  });
  listeners.OnEvent<ApplicationStateEvent>([this](const ApplicationStateEvent& state) {
    appState = state.State;
    SetVisibility(appState == ApplicationStates::Calibrated);
  });
  listeners.OnTelemetry<DroneLocation>([this](const DroneLocation& location) {
    if (IsOwn(location.EntityId)) droneLocation = location.Value;
  });
  listeners.OnEvent<HomeDroneDistanceTextEvent2>([this](const HomeDroneDistanceTextEvent2& event) {
    if (IsOwn(event.Id)) prevDist = event.Distance;
  });
  listeners.OnEvent<MapInitialisationEvent>(MapInitialisationEvent::When(MapTarget::WorldsizeMap),
                                            [this](const MapInitialisationEvent& event) {
                                              if (event.State != InitState::Initialised) return;
                                              hasMapInitialised = true;
                                              SetVisibility(appState == ApplicationStates::Calibrated);
                                            });

  Services::Send(HomeDroneDistanceTextEvent2(id, false));
  StartTask(DistanceRoutine());
}

void WorldsizeDistanceIndicatorInstance::CreateLineRenderers() {
  horizontalLine = CreateLine("Line from home", lineTemplate);
  undergroundLine = CreateLine("Line to terrain", undergroundLineTemplate);
  verticalLine = CreateLine("Line up", verticalLineTemplate);
  // It shows where the drone is, above its distance.
  verticalLine->Owner().Add<Ui::HudYieldsToLine>();
  SetVisibility(false);
}

void WorldsizeDistanceIndicatorInstance::OnHomeLocation(const HomeLocation& home) {
  homeLocation = home.Value;
  homePos = map->GeoToWorld(homeLocation, true);
}

void WorldsizeDistanceIndicatorInstance::SetVisibility(bool visible) {
  const bool shown = visible && hasMapInitialised;
  for (Object* part : {&horizontalLine->Owner(), &undergroundLine->Owner(), &verticalLine->Owner(),
                       distanceTextParent.Get(), groundRing.Get()}) {
    if (part != nullptr) part->SetActive(shown);
  }
}

void WorldsizeDistanceIndicatorInstance::Update() {
  isMeasured = false;
  if (appState != ApplicationStates::Calibrated || !hasMapInitialised || !map || !drone) return;
  // Until the drone has a place and a home, there is nothing to measure.
  const bool isPlaced = drone->IsActiveInHierarchy() && droneLocation.HasValue();
  const bool hasHome = isPlaced && homeLocation.HasValue();
  if (groundRing) groundRing->SetActive(isPlaced);
  if (distanceTextParent) distanceTextParent->SetActive(isPlaced);
  if (!isPlaced) {
    for (LineRenderer* line : {horizontalLine.Get(), verticalLine.Get(), undergroundLine.Get()}) {
      ShowSegment(*line, std::nullopt);
    }
    return;
  }
  // Again each frame: the map moves under home as the origin is set.
  if (hasHome) homePos = map->GeoToWorld(homeLocation, true);
  dronePos = drone->Position();
  // Without a home, the ring lies on the ground under the drone rather than around the drone itself.
  const float groundHeight = map->GeoToWorld(droneLocation, true).y;
  floorPos = {dronePos.x, hasHome ? homePos.y : groundHeight, dronePos.z};
  const Vec3 ground = WithY(floorPos, groundHeight);

  ShowSegment(*horizontalLine,
              SegmentIf(hasHome && Distance(homePos, floorPos) > kShortestHorizontalLine, homePos, floorPos));
  const float height = dronePos.y - floorPos.y;
  ShowSegment(*verticalLine, SegmentIf(hasHome && height > 0 && height * kVerticalLineReach > kShortestVerticalLine,
                                       floorPos, floorPos + (dronePos - floorPos) * kVerticalLineReach));
  ShowSegment(*undergroundLine,
              SegmentIf(hasHome && Distance(floorPos, ground) > kShortestUndergroundLine, floorPos, ground));
  if (groundRing) groundRing->SetPosition(floorPos);
  if (distanceTextParent) distanceTextParent->SetPosition(floorPos);
  isMeasured = hasHome;
}

Task<> WorldsizeDistanceIndicatorInstance::DistanceRoutine() {
  for (;;) {
    co_await WaitSeconds(kDistancePeriodSeconds);
    if (appState != ApplicationStates::Calibrated) continue;
    // Only as the last frame placed them: without a home there is no distance to tell, and before the map is laid
    // home's place on it means nothing.
    const float distance = isMeasured ? HorizontalDistance(homePos, floorPos) : 0;
    if (distance >= kShortestShownMetres) {
      Services::Send(HomeDroneDistanceTextEvent(distance));
      Services::Send(HomeDroneDistanceTextEvent2(id, distance));
    } else if (prevDist != 0) {
      Services::Send(HomeDroneDistanceTextEvent(false));
      Services::Send(HomeDroneDistanceTextEvent2(id, false));
    }
  }
}

// Front map

void FrontDistanceIndicatorInstance::OnCreated() { Scene::Current().System<FrontDistances>().Add(*this); }

void FrontDistanceIndicatorInstance::OnDestroyed() { Scene::Current().System<FrontDistances>().Remove(*this); }

void FrontDistanceIndicatorInstance::Initialise(const Uuid& drone, Maps::MapSurface& surface) {
  DistancelineIndicatorInstance::Initialise(drone, surface);
  CreateLineRenderers();
  listeners.OnTelemetry<HomeLocation>([this](const HomeLocation& home) {
    if (IsOwn(home.EntityId)) OnHomeLocation(home);
  });
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(UIComponentVisibilityTarget::ToggleMapPanel),
      [this](const UIComponentVisibilityEvent& event) { isVisible = event.IsVisible; });
  listeners.OnEvent<MapInitialisationEvent>(MapInitialisationEvent::When(MapTarget::SmallMap),
                                            [this](const MapInitialisationEvent& event) {
                                              if (event.State == InitState::Initialised) hasMapInitialised = true;
                                            });
  floorOffset = map->Frame().Up() * kFrontFloorOffset;
  distanceText->SetId(id);
  listeners.OnTelemetry<DroneLocation>([this](const DroneLocation& location) {
    if (IsOwn(location.EntityId)) droneLocation = location.Value;
  });
}

void FrontDistanceIndicatorInstance::CreateLineRenderers() {
  verticalLine = CreateLine("Line up", lineTemplate);
  horizontalLine = CreateLine("Line from home", lineTemplate);
  verticalLine->SetEnabled(false);
  horizontalLine->SetEnabled(false);
  if (groundRing) groundRing->SetActive(false);
  if (distanceTextParent) distanceTextParent->SetActive(false);
}

void FrontDistanceIndicatorInstance::OnHomeLocation(const HomeLocation& home) {
  homeLocation = home.Value;
  isVisible = true;
}

void FrontDistanceIndicatorInstance::SetVisibility(bool visible) {
  verticalLine->SetEnabled(visible);
  distanceWanted = visible;
  if (distanceTextParent) distanceTextParent->SetActive(visible && !distanceHidden);
  if (groundRing) groundRing->SetActive(visible);
}

void FrontDistanceIndicatorInstance::BeforeRender() {
  if (!isVisible || !hasMapInitialised || !map || !droneLocation.HasValue()) return;
  floorOffset = map->Frame().Up() * kFrontFloorOffset;
  floorPos = map->Place(droneLocation) + floorOffset;
  dronePos = drone ? drone->Position() : floorPos;

  // The map's rim cuts the line wherever it leaves the map, at either end or both.
  if (homeLocation.HasValue()) {
    homePos = map->Place(homeLocation) + floorOffset;
    ShowSegment(*horizontalLine, IsHomeOnMap && IsDroneOnMap ? std::optional<Segment>({homePos, floorPos})
                                                             : map->Clip({homePos, floorPos}));
  } else {
    ShowSegment(*horizontalLine, std::nullopt);
  }
  SetVisibility(IsDroneOnMap);
  if (!IsDroneOnMap) return;
  ShowSegment(*verticalLine, Segment{floorPos, dronePos});
  if (groundRing) groundRing->SetPosition(floorPos);
  if (distanceTextParent) distanceTextParent->SetPosition(floorPos);
}

}  // namespace Corvendale::Traffic
