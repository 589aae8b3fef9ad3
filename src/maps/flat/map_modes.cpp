#include "maps/flat/map_modes.h"

#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/widgets/layout.h"
#include "engine/widgets/theme.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

constexpr double kMeasureSeconds = 0.5;
constexpr float kRayHeight = 10;
constexpr float kRayLength = 100;
// The big map lies on a table well over an arm's length off, where the signs on it, which keep the size they are read
// at, would cover half again as much of its ground as they do of the small map's, and waypoints some 30 m apart would
// merge. Its frame stands in the room at kBigMapScale metres to the unit, and shows as much of the ground as fills the
// table: from 1.1 m out from its middle to a tile further.
constexpr float kBigViewExtent = 1.1F / kBigMapScale;
constexpr float kSmallViewExtent = 0.5F;
constexpr float kClipHeight = 200;
constexpr float kExtentBoxHeight = 0.2F;
// The controls at the big map's far edge read as if this far off, in metres, and their foot clears the ground there by
// this much of their own height, so that buildings and the letter at the edge do not reach into them.
constexpr float kControlsReadAt = 0.95F;
constexpr float kControlsRise = 0.5F;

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
  root.SetLocalScale(big ? kBigMapScale : 1);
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

namespace {

// What is seen of a carried control: the backing that it draws, which may be narrower than the row that it stands
// alone in, or else what is laid out.
Object& SeenPart(Object& control) {
  for (Object* part = &control;; part = &part->Child(0)) {
    if (part->Get<Shape>() != nullptr) return *part;
    if (part->ChildCount() != 1) break;
  }
  return control.Get<Element>() != nullptr || control.ChildCount() == 0 ? control : control.Child(0);
}

}  // namespace

void BigMapControls::Start() {
  Owner().SetActive(false);
  for (const Control& control : controls) {
    if (!control.object) continue;
    if (!control.isColumn) {
      carried.emplace_back(*control.object);
    } else if (control.object->ChildCount() > 0) {
      carried.emplace_back(control.object->Child(0));
    }
  }
  for (const Ref<Object>& object : carried) {
    if (!hud) break;
    hud->panels.emplace_back(SeenPart(*object));
  }
  bigMap.Watch(BigMapSource::Source1, [this] { Carry(bigMap.IsVisible()); });
}

void BigMapControls::Carry(bool toMap) {
  if (toMap == isCarried) return;
  isCarried = toMap;
  Owner().SetActive(toMap);
  if (toMap) {
    homes.clear();
    for (const Ref<Object>& control : carried) {
      Object& object = *control;
      homes.push_back({*object.Parent(), object.LocalPosition(), object.LocalRotation(), object.LocalScale()});
      object.SetParent(Owner(), Keep::Local);
      object.SetLocalRotation(kIdentity);
      object.SetLocalScale(1);
    }
    LayOut();
    LateUpdate();
    return;
  }
  for (std::size_t i = 0; i < carried.size() && i < homes.size(); ++i) {
    if (!carried[i] || !homes[i].parent) continue;
    Object& object = *carried[i];
    object.SetParent(*homes[i].parent, Keep::Local);
    object.SetLocalPosition(homes[i].position);
    object.SetLocalRotation(homes[i].rotation);
    object.SetLocalScale(homes[i].scale);
    if (auto* column = homes[i].parent->Get<Element>()) column->Invalidate();
  }
}

namespace {

Element* LaidOut(Object& object) {
  if (auto* element = object.Get<Element>()) return element;
  return object.ChildCount() > 0 ? object.Child(0).Get<Element>() : nullptr;
}

}  // namespace

// An element is centred on its object.
void BigMapControls::LayOut() {
  std::vector<Vec2> sizes;
  float width = 0;
  height = 0;
  for (const Ref<Object>& control : carried) {
    Vec2 size{0};
    if (Element* element = LaidOut(*control)) {
      element->Invalidate();
      element->LayOutNow();
      size = element->Size();
    }
    sizes.push_back(size);
    width += size.x;
    height = std::max(height, size.y);
  }
  width += Theme::kTightSpacing * static_cast<float>(std::max<std::size_t>(carried.size(), 1) - 1);
  float left = -width / 2;
  for (std::size_t i = 0; i < carried.size(); ++i) {
    Object& object = *carried[i];
    const Vec3 centreOffset =
        object.Get<Element>() != nullptr || object.ChildCount() == 0 ? kZero : -object.Child(0).LocalPosition();
    object.SetLocalPosition(Vec3(left + sizes[i].x / 2, height / 2, 0) + centreOffset);
    left += sizes[i].x + Theme::kTightSpacing;
  }
}

// Where the line from the eyes over the middle of the map leaves it on the far side.
void BigMapControls::LateUpdate() {
  const Object& frame = map->Frame();
  const Vec3 eyes = Head().Position();
  Vec3 away = frame.InverseTransformDirection(WithY(frame.Position() - eyes, 0));
  away.y = 0;
  if (glm::length(away) < 1e-4F) away = kForward;
  away = glm::normalize(away);
  const MapExtentEvent extent = map->Extent();
  float reach = std::numeric_limits<float>::max();
  if (away.x > 1e-4F) reach = std::min(reach, extent.MaxX / away.x);
  if (away.x < -1e-4F) reach = std::min(reach, extent.MinX / away.x);
  if (away.z > 1e-4F) reach = std::min(reach, extent.MaxZ / away.z);
  if (away.z < -1e-4F) reach = std::min(reach, extent.MinZ / away.z);
  if (reach == std::numeric_limits<float>::max() || reach <= 0) return;
  const Vec3 edge = frame.TransformPoint(away * reach + kUp * map->GroundLevel());
  const float scale = glm::distance(eyes, edge) / Theme::kReadingDistance * kControlsReadAt;
  const Vec3 foot = edge + kUp * (scale * height * kControlsRise);
  Owner().SetPosition(foot);
  Owner().SetRotation(LookRotation(foot - eyes));
  Owner().SetLocalScale(Vec3(scale));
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
