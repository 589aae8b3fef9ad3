/*
 * A world marker on the big map takes its height from a TerrainPoint, while one on the world-size
 * map is stood on loaded terrain by ray casts. Events join the two: a WorldMarkerHeightAdjuster
 * reports where its object stands, and the big map's handler lends that height to its own marker
 * of the same id until the tileset has answered. The big map's handler must therefore be listening
 * before the first report is sent.
 */
#include "maps/globe/globe_world_markers.h"

#include "audio/cues.h"
#include "engine/scene/scene.h"
#include "maps/globe/terrain_height.h"
#include "services/events/view_events.h"

namespace Corvendale::Maps {

using namespace Engine;

// Answers at once with the best height known. PlaceAt does nothing for an unchanged location, so
// repeated calls start no new query; a height that arrives later comes in through the point's
// callback, UpdateLocation.
Vec3 GlobeAddedMarker::GroundPosition() {
  ground.PlaceAt(markerLocation);
  return ground.World();
}

void GlobeWorldMarkerPointerSwitcher::OnGrabEnded() {
  // The map may have been put away with the marker still in the hand.
  if (!Map->Frame().IsActiveSelf()) return PlaceAt(MarkerLocation());
  // WorldToGeo gives only latitude and longitude, so the height at which the hand let go is
  // dropped and the marker goes back to the ground.
  PlaceAt(Map->WorldToGeo(Owner().Position()));
  Services::Send(WorldMarkerControlEvent(MarkerLocation(), Id()));
  Audio::Cues::kMarkerReleased.Invoke(Owner());
}

void GlobeBigmapMarkerHandler::Start() {
  WorldMarkerCollection::Start();
  listeners.OnEvent<HeightAdjustedMarkerSetEvent>([this](const HeightAdjustedMarkerSetEvent& event) {
    if (event.MarkerSetType == MarkerSetType::Create) SetMarkerHeight(event.Position, event.Id);
  });
}

void GlobeBigmapMarkerHandler::PlaceMarker(const Location& location, const Guid& id) {
  if (Object* known = Find(id)) return known->Get<WorldMarkerPointerSwitcher>()->MoveTo(location);
  auto& marker = *AddMarker(id).Get<WorldMarkerPointerSwitcher>();
  marker.Initialise(*map, id);
  marker.PlaceAt(location);
  // All maps share a marker's own switch, so one that is put away has no say in it.
  if (map->Frame().IsActiveSelf()) Services::Send(WorldMarkerInfoVisibilityEvent(id, areInfosVisible));
}

// The y within the world map's frame is passed on as metres above the map's origin. Assume keeps
// it only as a stand-by: a measured height takes precedence.
void GlobeBigmapMarkerHandler::SetMarkerHeight(const Vec3& worldMapPosition, const Guid& id) const {
  Object* marker = Find(id);
  if (marker == nullptr) return;
  marker->Get<GlobeAddedMarker>()->ground.Assume(worldMap->Frame().InverseTransformPoint(worldMapPosition).y);
}

void WorldMarkerHeightAdjuster::Start() {
  Restart();
  listeners.OnEvent<ViewModeChangeEvent>([this](const ViewModeChangeEvent& event) {
    if (event.ViewMode == ViewMode::EFPV || event.ViewMode == ViewMode::Sky) adjusting.Start(AdjustHeight(terrainMask));
  });
}

void WorldMarkerHeightAdjuster::OnDestroyed() {
  if (!Scene::Current().IsQuitting()) Report(MarkerSetType::Delete);
}

bool WorldMarkerHeightAdjuster::StandOn(LayerMask mask) {
  const std::optional<float> height = SampleHeights::TryGetHeightAtLatLon(Owner().Position(), rayHalfSpan, mask);
  if (height) Owner().SetPosition(WithY(Owner().Position(), *height));
  return height.has_value();
}

void WorldMarkerHeightAdjuster::Report(MarkerSetType type) {
  // Remembered, because the manager is gone by the last report.
  if (const auto* manager = Owner().Parent()->Get<MarkerInfoManager>()) id = manager->Id;
  Services::Send(HeightAdjustedMarkerSetEvent(id, Owner().Position(), type));
}

Task<> WorldMarkerHeightAdjuster::AdjustHeight(LayerMask mask) {
  constexpr int kPasses = 20;
  constexpr double kPassSeconds = 0.5;
  for (int pass = 0; pass < kPasses; ++pass) {
    StandOn(mask);
    // Sent even if this pass found no ground; the position is then the one that the object already
    // had.
    Report(MarkerSetType::Create);
    co_await WaitSeconds(kPassSeconds);
  }
}

void GlobeWorldSizeMarkerHandler::PlaceMarker(const Location& location, const Guid& id) {
  // Asked before the base class runs, because afterwards the id is known in either case.
  const bool isNew = Find(id) == nullptr;
  WorldMarkersManager::PlaceMarker(location, id);
  auto& foot = *Find(id)->GetInChildren<WorldMarkerHeightAdjuster>();
  // The cast is centred on the object's present height, so the foot first gives up the height of
  // its old place. A new marker that finds no ground here needs no restart, since its adjuster
  // begins its passes in Start.
  foot.Owner().SetLocalPosition(kZero);
  if (foot.StandOn(layerMask)) {
    foot.Report(isNew ? MarkerSetType::Create : MarkerSetType::Move);
  } else if (!isNew) {
    // Or the video would go on showing the marker where it was.
    foot.Restart();
  }
}

}  // namespace Corvendale::Maps
