/*
 * Puts an arrow on the map's rim in place of a marker's symbol while the marker lies outside the
 * visible map. Late in the frame the switcher either removes the arrow and shows the symbol, or
 * hides the symbol and creates the arrow if there is none yet; the arrow then keeps aiming by
 * itself. Neither is shown before an origin event has arrived.
 */
#include "maps/markers/pointers.h"

#include "services/events/calibration_events.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

// On the big map, in its frame's units: a pointer 4 m to the small map frame's unit, lifted by 0.1 m, in the room.
constexpr float kBigMapPointerScale = 4 / kBigMapScale;
constexpr float kBigMapPointerLift = 0.1F / kBigMapScale;

}  // namespace

void MapLocationMarkerPointer::Start() {
  OnVisibility(listeners, UIComponentVisibilityTarget::ToggleMapPanel,
               [this](bool open) { Owner().ForEachChild([open](Object& child) { child.SetActive(open); }); });
}

void MapLocationMarkerPointer::Aim() {
  if (!marker || !Map) return;
  const Object& frame = Map->Frame();
  const Vec3 middle = kUp * (Map->GroundLevel() + Offset);
  // Without its height the direction is level, so the clipped line ends on the rim at the height
  // of the middle.
  const Vec3 outwards = WithY(frame.InverseTransformPoint(marker->Position()), 0);
  const Vec3 aim = frame.TransformPoint(middle + outwards);
  const auto onMap = Map->Clip({frame.TransformPoint(middle), aim});
  if (!onMap || Map->Contains(marker->Position())) return;

  const bool big = Map->IsBig();
  Owner().SetPosition(onMap->to + frame.TransformVector(kUp * (big ? kBigMapPointerLift : 0)));
  Owner().SetRotation(frame.Rotation() * LookRotation(outwards));
  // Dividing by the parent's scale cancels it: a frame scale of 0.5 under a parent of 0.25 gives a
  // local scale of 2 on the small map.
  Owner().SetLocalScale((big ? kBigMapPointerScale : 1) * frame.WorldScale().x / Owner().Parent()->WorldScale().x);
}

void MarkerPointerSwitcher::Start() {
  listeners.OnEvent<OriginLocationEvent>([this] {
    hasOrigin = true;
    if (pointer) pointer->SetActive(true);
  });
}

void MarkerPointerSwitcher::LateUpdate() {
  if (!isPlaced || !Map) return;
  isOnMap = Map->Contains(Owner().Position());
  isOnMap ? IsWithinMap() : IsOutSideMap();
}

void MarkerPointerSwitcher::IsWithinMap() {
  RemovePointer();
  markerMesh->SetActive(hasOrigin);
}

void MarkerPointerSwitcher::IsOutSideMap() {
  markerMesh->SetActive(false);
  if (pointer || !pointerPrefab) return;
  Object& origin = markerOrigin ? *markerOrigin : Owner();
  pointer = Instantiate(origin, "Pointer", pointerPrefab);
  auto& arrow = pointer->GetOrAdd<MapLocationMarkerPointer>();
  arrow.Map = Map;
  arrow.marker = origin;
  // Aimed before it is shown, so that it does not first appear at its parent's place.
  arrow.Aim();
  pointer->SetActive(hasOrigin);
  OnPointerCreated(*pointer);
}

void MarkerPointerSwitcher::RemovePointer() {
  if (pointer) pointer->Destroy();
}

}  // namespace Corvendale::Maps
