#include "maps/scene/globe_maps_scene.h"

#include "core/settings/deployment.h"
#include "mapkit/demo_area.h"
#include "maps/globe/globe_drivers.h"
#include "maps/globe/tilesets.h"
#include "maps/map_scroller.h"

namespace Corvendale::Maps {

using namespace Engine;
using MapKit::Tileset;

namespace {

// Of the big map, in metres of the room.
constexpr float kRoomMetresPerMetre = 0.0013F;
constexpr Vec3 kBigMapSize{2.4F, 200, 2};

MapKit::Georeference& AddGeoreference(Object& worldRoot, const std::string& name) {
  return worldRoot.AddChild(name + " root").AddChild(name).Add<MapKit::Georeference>();
}

// An empty address stands for the local tileset.
Tileset& AddTileset(GlobeMapSurface& map, const std::string& url, LocalTilesetBinder& binder) {
  auto& tileset = map.Content().AddChild(url.empty() ? "Local tileset" : "Streamed tileset").Add<Tileset>();
  tileset.Owner().SetActive(false);
  tileset.SetUrl(url);
  if (url.empty()) binder.tilesets.emplace_back(tileset);
  return tileset;
}

// The surface to drag by is flat, so that the markers on it can be reached.
void AddScroller(GlobeMapSurface& map) {
  Object& handle = map.Frame().AddChild("3D map surface");
  handle.SetLayer(Layers::ScrollHandle);
  handle.Add<BoxCollider>(WithY(kBigMapSize, 0));
  auto& scroller = handle.Add<MapScroller>();
  scroller.map = map;
  scroller.Attach(handle.Add<Interactable>());
}

GlobeMapSurface& BuildBigMap(Object& worldRoot, const MapPlaces& flat, LocalTilesetBinder& binder) {
  MapKit::Georeference& geoRef = AddGeoreference(worldRoot, "Big 3D map");
  geoRef.Owner().SetLocalScale(kRoomMetresPerMetre);
  Object& manager = flat.managers.AddChild("Big 3D map driver");
  const Vec3 half = kBigMapSize / 2.0F;
  auto& map = manager.Add<GlobeMapSurface>(geoRef, MapExtentEvent(-half.x, half.x, -half.z, half.z));
  manager.Add<GlobeMapDriver>(map);
  map.Frame().Add<SortingGroup>();
  AddScroller(map);

  Object& limits = map.Frame().AddChild("Limits");
  auto& clip = limits.Add<ClipVolume>();
  clip.form = ClipVolume::Form::Box;
  clip.size = kBigMapSize;
  limits.Add<BoxCollider>(kBigMapSize).SetEnabled(false);
  auto& excluder = limits.Add<BoxTileExcluder>();

  const auto addSource = [&](const std::string& url) -> Tileset& {
    Tileset& tileset = AddTileset(map, url, binder);
    tileset.clip = clip;
    tileset.excluders = {excluder};
    // Rays for the real ground would find the model in the room.
    tileset.createColliders = false;
    return tileset;
  };
  const std::string url = Deployment::Current().tilesetUrl;
  auto& modes = manager.Add<GlobeMapModeManager>();
  modes.map = map;
  modes.bigMapPivotPoint = flat.bigMapPivot;
  modes.source3 = addSource({});
  modes.source2 = url.empty() ? *modes.source3 : addSource(url);
  return map;
}

GlobeMapSurface& BuildWorldSizeMap(Object& worldRoot, Object& managers, LocalTilesetBinder& binder) {
  Object& manager = managers.AddChild("World-size 3D map driver");
  auto& map = manager.Add<GlobeMapSurface>(AddGeoreference(worldRoot, "World-size 3D map"));
  manager.Add<GlobeWorldMapDriver>(map);
  Tileset& tileset = AddTileset(map, Deployment::Current().tilesetUrl, binder);
  tileset.tileLayer = Layers::GeneratedTerrain;
  map.SetTerrain(tileset);
  return map;
}

}  // namespace

GlobePlaces BuildGlobeMaps(const Ui::Stage& stage, const MapPlaces& flat) {
  auto& binder = flat.managers.AddChild("Local tileset binder").Add<LocalTilesetBinder>();
  binder.tilesetFolderName = MapKit::DemoArea::kTilesetFolder;
  GlobeMapSurface& big = BuildBigMap(stage.worldRoot, flat, binder);
  GlobeMapSurface& worldSize = BuildWorldSizeMap(stage.worldRoot, flat.managers, binder);
  const GlobePlaces places{.big = big,
                           .clip = *big.Frame().GetInChildren<ClipVolume>(),
                           .worldSize = worldSize,
                           .worldTerrain = worldSize.Terrain()->Owner()};
  return places;
}

}  // namespace Corvendale::Maps
