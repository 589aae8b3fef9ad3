#include "maps/flat/map_modes.h"

#include "engine/physics/physics.h"
#include "engine/scene/scene.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

constexpr double kMeasureSeconds = 0.5;
constexpr float kRayHeight = 10;
constexpr float kRayLength = 100;
constexpr float kBigViewExtent = 1.3F;
constexpr float kSmallViewExtent = 0.5F;
constexpr float kClipHeight = 200;
constexpr float kExtentBoxHeight = 0.2F;

}  // namespace

void MapModeChangeManager::Start() {
  SwitchMode();
  bigMap.Watch(BigMapSource::Source1, [this] { SwitchMode(); });
  OnVisibility(listeners, UIComponentVisibilityTarget::SatelliteMode, [this](bool on) {
    isSatellitemode = on;
    ToggleFeature();
  });
  listeners.OnEvent<MapZoomEvent>([this] {
    if (bigMap.IsVisible()) levelling.Start(Level());
  });
}

void MapModeChangeManager::SwitchMode() {
  const bool big = bigMap.IsVisible();
  Object& root = MapRoot();
  if (!big) smallMapComponents->SetActive(true);  // the small map's anchor may be among them
  root.SetParent(big ? *worldRoot : *smallMapPivotPoint, Keep::Local);
  root.SetLocalPosition(big ? worldRoot->InverseTransformPoint(bigMapPivotPoint->Position()) : kZero);
  root.SetLocalRotation(kIdentity);
  ToggleFeature();
  smallMapComponents->SetActive(!big);
  bigMapComponents->SetActive(big);
  bigMapLabels->SetActive(big);
  if (big) {
    levelling.Start(Level());
  } else {
    levelling.Stop();
    if (isAdjusting) SetAdjusting(false);
  }
}

void MapModeChangeManager::ToggleFeature() {
  map->SetImagery(isSatellitemode ? MapKit::Imagery::Satellite : MapKit::Imagery::Street);
  map->SetExaggeration(bigMap.IsVisible() ? 1 : 0);
  map->SetBuildingsActive(bigMap.IsVisible());
}

Task<> MapModeChangeManager::Level() {
  SetAdjusting(true);
  do {
    co_await WaitSeconds(kMeasureSeconds);
  } while (!RaiseToAnchor());
  AlignToNorth();
  SetAdjusting(false);

  // Heights from a slow server may still be on their way.
  while (!map->AreTilesFinished()) {
    co_await WaitSeconds(kMeasureSeconds);
    RaiseToAnchor();
  }
}

bool MapModeChangeManager::RaiseToAnchor() {
  Object& root = MapRoot();
  const Vec3 ground = WithY(root.Position(), map->GeoToWorld(map->Centre(), true).y);
  const auto hit = Raycast({ground + kUp * kRayHeight, kDown}, mask, kRayLength);
  if (hit) root.SetPosition(root.Position() + kUp * (bigMapPivotPoint->Position().y - hit->point.y));
  return hit.has_value();
}

void MapModeChangeManager::AlignToNorth() {
  const auto& trueNorth = Services::CurrentEventValue<TrueNorthDegEvent>();
  if (trueNorth.HasValue) MapRoot().SetRotation(Euler(0, trueNorth.Degrees, 0));
}

void MapModeChangeManager::SetAdjusting(bool value) {
  isAdjusting = value;
  Services::Send(BigMapAdjustmentEvent(value));
}

void BigMapAnchor::OnCreated() {
  OnVisibility(listeners, UIComponentVisibilityTarget::BigMapMode, [this](bool on) {
    if (std::exchange(wasOn, on) || !on) return;
    Owner().SetPosition(Head().Position() + Euler(0, Heading(Head().Forward()), 0) * offset);
  });
}

void BigMapLoadingReceiver::Start() {
  Owner().SetActive(false);
  listeners.OnEvent<BigMapAdjustmentEvent>(
      [this](const BigMapAdjustmentEvent& event) { Owner().SetActive(event.IsAdjusting); });
}

void CameraAspect::Start() {
  OnVisibility(listeners, UIComponentVisibilityTarget::BigMapMode,
               [this](bool on) { map->SetViewExtent(on ? kBigViewExtent : kSmallViewExtent); });
}

void TilesToClipMap::Update() {
  Object& volume = clippingSphere->Owner();
  if (!map->IsBig()) {
    clippingSphere->form = ClipVolume::Form::Disc;
    clippingSphere->size = Vec3(2 * MapExtentEvent::Radius);
    if (volume.LocalPosition() != kZero) volume.SetLocalPosition(kZero);
    return;
  }
  const MapExtentEvent extent = MeasureExtent();
  clippingSphere->form = ClipVolume::Form::Box;
  clippingSphere->size = {extent.MaxX - extent.MinX, kClipHeight, extent.MaxZ - extent.MinZ};
  volume.SetLocalPosition(Vec3(extent.MinX + extent.MaxX, 0, extent.MinZ + extent.MaxZ) / 2.0F);
  if (extent == lastSentExtentEvent) return;
  lastSentExtentEvent = extent;
  Services::Send(extent);
}

MapExtentEvent TilesToClipMap::MeasureExtent() const {
  const Object& content = map->Content();
  std::optional<Vec3> lowest;
  Vec3 highest{};
  for (const auto& [id, tile] : map->Tiles().ActiveTiles()) {
    // Not by way of the world, whose rounding would change the extent whenever the frame moves.
    const Vec3 centre = content.LocalPosition() + tile->Owner().LocalPosition() * map->Scale();
    highest = lowest ? glm::max(highest, centre) : centre;
    lowest = glm::min(lowest.value_or(centre), centre);
  }
  const Vec3 low = lowest.value_or(kZero);
  const float half = map->Tiles().tileSize / 2;
  return {low.x - half, highest.x + half, low.z - half, highest.z + half};
}

void MapExtentReceiver::Start() {
  listeners.OnEvent<MapExtentEvent>([this](const MapExtentEvent& extent) {
    Owner().SetLocalPosition({extent.MinX, Owner().LocalPosition().y, extent.MinZ});
    Owner().SetLocalScale({extent.MaxX - extent.MinX, kExtentBoxHeight, extent.MaxZ - extent.MinZ});
  });
}

}  // namespace Corvendale::Maps
