#include "maps/scene/globe_maps_scene.h"

#include "core/settings/deployment.h"
#include "engine/scene/clear_area.h"
#include "engine/scene/scene.h"
#include "mapkit/demo_area.h"
#include "maps/flat/map_modes.h"
#include "maps/globe/globe_drivers.h"
#include "maps/globe/globe_markers.h"
#include "maps/globe/globe_world_markers.h"
#include "maps/globe/tilesets.h"
#include "maps/map_scroller.h"
#include "maps/scene/marker_templates.h"
#include "ui/behaviours/hud_area.h"
#include "ui/behaviours/scaling.h"

namespace Corvendale::Maps {

using namespace Engine;
using MapKit::Tileset;

namespace {

// Of the big map, in metres of the room.
constexpr float kRoomMetresPerMetre = 0.0013F;
constexpr Vec3 kBigMapSize{2.4F, 200, 2};
constexpr Vec3 kHalfSize = {kBigMapSize.x / 2, 0, kBigMapSize.z / 2};
// The small map stays in front on the belt, about 25 to 45 degrees down: the big one stands further and higher than
// the flat one, so that its middle, some 14 degrees down, and its near edge show above it.
constexpr Vec3 kBigMapOffset{0, -0.8F, 3.2F};
constexpr Vec3 kNoticePlace{0, 0, 0};
// How far a letter at the rim may come inward, and by how much at a time, in metres of the room.
constexpr float kMostInward = 0.6F;
constexpr float kInwardStep = 0.02F;

// Stands in for the big map while there is nothing of it to see, and says why.
class EmptyMapNotice : public Component {
 public:
  Ref<GlobeMapSurface> map;
  Ref<Object> plate;
  Ref<Text> text;

 private:
  void LateUpdate() override {
    const Ref<Tileset>& tileset = map->Terrain();
    const bool isEmpty = tileset && std::ranges::none_of(tileset->Owner().Children(), &Object::IsActiveSelf);
    plate->SetActive(isEmpty);
    if (isEmpty) text->Set(tileset->LoadProgress() < 100 ? "Loading map" : "No 3D map available here");
  }
};

// Keeps a letter at the rim readable where the belt's modes row stands over it, as it does over the near one while the
// user looks down at the table, or the HUD's feed while it stays whole for a caution, as over the far ones: the letter
// comes in along its side until it shows just clear of them, and goes back to the rim as soon as they leave it. Where
// no place on its way is clear it is hidden.
class ClearOfModesRow : public Component {
 public:
  ClearOfModesRow(Object& modes, Object& feed, Object& label, const Vec3& rim)
      : modes(modes), feed(feed), label(label), rim(rim) {}

 private:
  // A feed that has faded this far lets what lies behind it show.
  static constexpr float kFeedCovers = 0.5F;

  void Start() override { group = Owner().Add<AlphaGroup>(); }

  void LateUpdate() override {
    const Object& head = Head();
    std::vector<Ui::SeenRect> row;
    for (const Object& part : modes->Children()) {
      if (const auto seen = Ui::Seen(head, part)) row.push_back(*seen);
    }
    for (const Object& part : feed->Children()) {
      if (GroupAlpha(part) < kFeedCovers) continue;
      if (const auto seen = Ui::Seen(head, part)) row.push_back(*seen);
    }
    const auto isClear = [&] {
      const auto seen = Ui::Seen(head, *label);
      return !seen || std::ranges::none_of(row, [&](const Ui::SeenRect& rect) { return rect.Intersects(*seen); });
    };
    const Vec3 inward = -glm::normalize(rim);
    for (float metres = 0; metres <= kMostInward; metres += kInwardStep) {
      Owner().SetLocalPosition(rim + inward * metres);
      if (isClear()) {
        group->alpha = 1;
        return;
      }
    }
    Owner().SetLocalPosition(rim);
    group->alpha = 0;
  }

  Ref<Object> modes;
  Ref<Object> feed;  // the column, whose parts may stay whole while the rest fades
  Ref<Object> label;
  Vec3 rim;
  Ref<AlphaGroup> group;
};

// Fades its object out, and leaves it at work, while a condition does not hold.
class ShownWhile : public Component {
 public:
  explicit ShownWhile(std::function<bool()> condition) : condition(std::move(condition)) {}

 private:
  void Start() override { group = Owner().Add<AlphaGroup>(); }
  void LateUpdate() override { group->alpha = condition() ? 1 : 0; }

  std::function<bool()> condition;
  Ref<AlphaGroup> group;
};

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
// The HUD gives way where it lies behind it.
Object& AddScroller(GlobeMapSurface& map, Ui::HudClearance& hud) {
  Object& handle = map.Frame().AddChild("3D map surface");
  handle.SetLayer(Layers::ScrollHandle);
  handle.Add<BoxCollider>(WithY(kBigMapSize, 0));
  handle.Add<ClearArea>().size = {kBigMapSize.x, kBigMapSize.z};
  hud.panels.emplace_back(handle);
  auto& scroller = handle.Add<MapScroller>();
  scroller.map = map;
  scroller.Attach(handle.Add<Interactable>());
  return handle;
}

void AddSurround(GlobeMapSurface& map, Object& modes, Object& feed) {
  Object& surround = map.Frame().AddChild("Surround");
  for (const auto& [name, side] : kCardinalPoints) {
    Object& place = surround.AddChild(name, side * kHalfSize);
    Text& letter = AddTag(place, "Cardinal point");
    letter.Set(name);
    place.Add<ClearOfModesRow>(modes, feed, *letter.Owner().Parent(), side * kHalfSize);
  }
  auto& notice = surround.Add<EmptyMapNotice>();
  notice.map = map;
  notice.plate = surround.AddChild("Empty map");
  notice.text = AddTag(notice.plate->AddChild("Notice", kNoticePlace), "Text");
  Object& face = notice.plate->AddChild("Plate");
  face.SetLocalRotation(Euler(90, 0, 0));
  face.Add<Shape>(Vec2(kBigMapSize.x, kBigMapSize.z), Theme::kPanel, Theme::kPanelRadius).order =
      kWaypointStyle.order - 2;
}

GlobeMapSurface& BuildBigMap(const Ui::Stage& stage, const MapPlaces& flat, LocalTilesetBinder& binder) {
  Object& worldRoot = stage.worldRoot;
  MapKit::Georeference& geoRef = AddGeoreference(worldRoot, "Big 3D map");
  geoRef.Owner().SetLocalScale(kRoomMetresPerMetre);
  Object& manager = flat.managers.AddChild("Big 3D map driver");
  auto& map =
      manager.Add<GlobeMapSurface>(geoRef, MapExtentEvent(-kHalfSize.x, kHalfSize.x, -kHalfSize.z, kHalfSize.z));
  manager.Add<GlobeMapDriver>(map);
  map.Frame().Add<SortingGroup>();
  Object& touchSurface = AddScroller(map, *stage.belt.Get<Ui::HudClearance>());
  AddSurround(map, stage.modes, stage.hudFeed);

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
  // The map and its touch surface go to the anchor, which stands before the user, as the big-map view opens.
  auto& positioner = manager.Add<Ui::GlobeMapPositioner>();
  positioner.bigMap = map.Frame();
  positioner.touchPlane = touchSurface;
  positioner.bigMapTransform = stage.root.AddChild("Big 3D map pivot");
  positioner.bigMapTransform->Add<BigMapAnchor>().offset = kBigMapOffset;
  auto& modes = manager.Add<GlobeMapModeManager>();
  modes.map = map;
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
  // The view modes show it where the real surroundings cannot be seen. Until then it loads what the head would see.
  tileset.SetHidden(true);
  tileset.Owner().SetActive(true);
  map.SetTerrain(tileset);
  return map;
}

// The template, on an object that has a T of this map already.
template <class T>
Template With(GlobeMapSurface& map, Template build) {
  return [map = Ref(map), build = std::move(build)](Object& object) {
    object.Add<T>(*map);
    build(object);
  };
}

void AddLocationMarkers(GlobeMapSurface& map, Object& parent) {
  parent.AddChild("3D home marker").Add<GlobeHomeLocationMarker>(map).markerPrefab = HomeSymbol(map);
  parent.AddChild("3D pilot marker").Add<GlobePilotLocationMarker>(map).markerPrefab = PilotSymbol(map);
  parent.AddChild("3D drone marker").Add<GlobeDroneLocationMarker>(map).markerPrefab =
      With<GlobeLineToGround>(map, DroneSymbol(map));
}

void AddRemoteDrones(GlobeMapSurface& map, Object& managers) {
  auto& spawner = managers.AddChild("Remote drones").Add<GlobeDroneLocationMarkerSpawner>();
  spawner.map = map;
  spawner.markerPrefab = With<GlobeLineToGround>(map, RemoteDroneSymbol(map));
}

// The life-size map's route is shown in the world, by the EFPV and Sky views; the big map's on the map.
MissionMarkerController& AddWaypoints(Object& manager, GlobeMapSurface& map, RoutePlace place = RoutePlace::OnAMap) {
  auto& controller = manager.Add<MissionMarkerController>();
  controller.map = map;
  StyleWaypoints(controller);
  controller.markerPrefab = [map = Ref(map), place](Object& object) {
    AddWaypointParts(object.Add<GlobeMissionMarker>(*map), place);
  };
  return controller;
}

// Both world-size maps lie over the same surroundings. The 3D map's markers are seen while its terrain is, and the
// flat map's otherwise.
Template WhileTerrain(const GlobePlaces& places, bool isShown, Template build) {
  return [terrain = Ref(places.worldTerrain), isShown, build = std::move(build)](Object& object) {
    build(object);
    object.Add<ShownWhile>([terrain, isShown] { return !terrain->IsHidden() == isShown; });
  };
}

void AddMissions(const GlobePlaces& places, const MapPlaces& flat) {
  AddWaypoints(flat.classicMarkers.AddChild("Big 3D map waypoints"), places.big).clip = places.clip;
  auto& own =
      AddWaypoints(flat.classicMarkers.AddChild("World-size 3D waypoints"), places.worldSize, RoutePlace::InTheWorld);
  own.markerPrefab = WhileTerrain(places, true, own.markerPrefab);
  for (auto* twin : flat.classicMarkers.AllInChildren<MissionMarkerController>()) {
    if (twin->map.Get() == &flat.worldSize) twin->markerPrefab = WhileTerrain(places, false, twin->markerPrefab);
  }
}

// Moves all of a world-size marker's parts to a child that finds the ground, and gives that back.
Object& AddFoot(Object& marker, LayerMask anyGround) {
  Object& foot = marker.AddChild("Foot");
  while (&marker.Child(0) != &foot) marker.Child(0).SetParent(foot, Keep::Local);
  auto& adjuster = foot.Add<WorldMarkerHeightAdjuster>();
  adjuster.terrainMaskInitial = anyGround;
  adjuster.terrainMask = Layers::GeneratedTerrain;
  return foot;
}

void AddWorldMarkers(const GlobePlaces& places, const MapPlaces& flat) {
  auto& twins = *flat.managers.GetInChildren<WorldMarkersManager>();
  twins.markerPrefab = WhileTerrain(places, false, twins.markerPrefab);

  auto& big = flat.managers.AddChild("Big 3D map world markers").Add<GlobeBigmapMarkerHandler>();
  big.map = places.big;
  big.worldMap = places.worldSize;
  big.markerPrefab = With<GlobeAddedMarker>(places.big, [](Object& marker) {
    marker.Add<GlobeWorldMarkerPointerSwitcher>();
    BuildWorldMarker(marker);
  });

  auto& worldSize = flat.managers.AddChild("World-size 3D world markers").Add<GlobeWorldSizeMarkerHandler>();
  worldSize.map = places.worldSize;
  // While the tileset is hidden, the ground is the flat map's.
  worldSize.layerMask = worldSize.layerMask.With(Layers::Terrain);
  worldSize.markerPrefab = [terrain = Ref(places.worldTerrain), twins = Ref(twins),
                            ground = worldSize.layerMask](Object& marker) {
    BuildWorldSizeMarker(marker);
    // Those from the backend have no twin.
    AddFoot(marker, ground).Add<ShownWhile>([terrain, twins, info = Ref(marker.Get<MarkerInfoManager>())] {
      return !terrain->IsHidden() || twins->Find(info->Id) == nullptr;
    });
  };
}

}  // namespace

GlobePlaces BuildGlobeMaps(const Ui::Stage& stage, const MapPlaces& flat) {
  auto& binder = flat.managers.AddChild("Local tileset binder").Add<LocalTilesetBinder>();
  binder.tilesetFolderName = MapKit::DemoArea::kTilesetFolder;
  GlobeMapSurface& big = BuildBigMap(stage, flat, binder);
  GlobeMapSurface& worldSize = BuildWorldSizeMap(stage.worldRoot, flat.managers, binder);
  const GlobePlaces places{.big = big,
                           .clip = *big.Frame().GetInChildren<ClipVolume>(),
                           .worldSize = worldSize,
                           .worldTerrain = *worldSize.Terrain()};
  AddLocationMarkers(big, flat.classicMarkers);
  AddRemoteDrones(big, flat.managers);
  AddMissions(places, flat);
  AddWorldMarkers(places, flat);
  return places;
}

}  // namespace Corvendale::Maps
