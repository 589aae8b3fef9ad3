/*
 * Keeps the world-size map centred on the origin and shifts it vertically as its elevation data
 * comes in. Start subscribes to everything first and then reports Ready; the map is created when
 * an Init event arrives, at the last origin stored by then. Buildings register themselves in a set
 * as they are built and leave it when pooled, which lets one switch reach those now in use.
 */
#include "maps/flat/world_size_map.h"

#include "services/events/calibration_events.h"

namespace Corvendale::Maps {

using MapKit::BuildingEntity;
using MapKit::MapTile;

namespace {

// A whole tile has no one distance to be sorted by, so its glass is drawn before any panel or marker.
constexpr int kBuildingOrder = -10;

}  // namespace

void WorldSizeMap::Start() {
  listeners += map->onUpdated.Subscribe([this] { PlaceInHeight(); });
  listeners += map->onTileCreated.Subscribe([](MapTile& tile) { tile.Ground().SetEnabled(false); });
  listeners += map->onTileFinished.Subscribe([this](MapTile& tile) {
    // Only the tile under the centre matters for the height, so other tiles are ignored.
    if (tile.Id() == map->TileAt(map->Centre())) PlaceInHeight();
  });
  WatchBuildings();
  OnVisibility(listeners, UIComponentVisibilityTarget::WorldSizeBuildings, [this](bool on) {
    buildingsVisibleToggledOn = on;
    if (on != buildingsVisible) SetBuildingsVisible(on);
  });
  // Not guarded by a comparison as above, so the shader value and the event go out at the start
  // even if the state is unchanged.
  SetBuildingsVisible(buildingsVisibleToggledOn);
  listeners.OnEvent<OriginLocationEvent>([this](const OriginLocationEvent& event) { OnOrigin(event.Origin); });
  listeners.OnEvent<MapInitialisationEvent>(MapInitialisationEvent::When(MapTarget::WorldsizeMap),
                                            [this](const MapInitialisationEvent& event) {
                                              if (event.State == InitState::Init) CreateMap();
                                            });
  Services::Send(MapInitialisationEvent(MapTarget::WorldsizeMap, InitState::Ready));
}

void WorldSizeMap::WatchBuildings() {
  // One sender serves all building layers, which share its ownership.
  const auto sender = std::make_shared<EventSenderModifier>();
  listeners += sender->OnRun.Subscribe([this](BuildingEntity& entity, MapTile&) {
    // Buildings built after a switch take the current state here; SetBuildingsVisible reaches only
    // those already in the set.
    entity.SetEnabled(buildingsVisible);
    entity.order = kBuildingOrder;
    activeBuildings.emplace(entity);
  });
  listeners += sender->OnOnPoolItem.Subscribe([this](BuildingEntity& entity) { activeBuildings.erase(entity); });
  for (MapKit::BuildingLayer& layer : map->buildingLayers) layer.modifiers.push_back(sender);
}

void WorldSizeMap::SetBuildingsVisible(bool visible) {
  buildingsVisible = visible;
  for (const auto& building : activeBuildings) {
    if (building) building->SetEnabled(visible);
  }
  Engine::GlobalShaderValues().Set(kBuildingsAreVisible, visible ? 1.0F : 0.0F);
  Services::Send(WorldSizeBuildingsVisibleEvent(visible));
}

void WorldSizeMap::OnOrigin(const Location& origin) {
  // The distance is taken from the last accepted origin, so small steps add up: at a threshold of
  // 1e-7, steps of 4e-8 in one direction are ignored twice and the third is accepted. The first
  // origin is always taken.
  if (currentOrigin.HasValue() && origin.ValueDistance(currentOrigin) < mapUpdateMinMovementDeg) return;
  currentOrigin = origin;
  // Before creation the origin is only stored, for CreateMap to use.
  if (map->IsCreated()) map->SetCentre(origin);
}

void WorldSizeMap::CreateMap() {
  map->Create(currentOrigin, static_cast<int>(map->Zoom()));
  Services::Send(MapInitialisationEvent(MapTarget::WorldsizeMap, InitState::Initialised));
}

// An elevation of 120 at the centre gives a local height of -120, which brings that ground level
// with the parent.
void WorldSizeMap::PlaceInHeight() { Owner().SetLocalPosition(Engine::kDown * map->ElevationAt(map->Centre())); }

}  // namespace Corvendale::Maps
