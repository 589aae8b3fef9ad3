/*
 * Gives maps the templates from which drones, homes, pilots and missions are drawn, and adds the
 * entity collections under the managers' object. A template puts a visualiser on the object it is
 * given, builds the marker parts and hands them to the visualiser's fields. Maps of the front type
 * get four kinds and the world-size map three. A registered template can be extended afterwards
 * with code that runs on the same object once its own parts are built, so a map's spawner must be
 * there before anything extends it.
 */
#include "maps/scene/visualisers_scene.h"

#include "engine/render/mesh_parts.h"
#include "hud/indicator/detachable_panel.h"
#include "hud/scene/indicator_scene.h"
#include "maps/behaviours.h"
#include "maps/scene/marker_templates.h"
#include "maps/visualisers/drone_visualisers.h"
#include "maps/visualisers/entity_collections.h"
#include "maps/visualisers/mission_visualiser.h"
#include "maps/visualisers/spawner.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

// As seen at reading distance.
constexpr float kInfoWidth = 0.125F;
constexpr float kDroneTargetRadius = 0.015F;
constexpr float kWaypointTargetRadius = 0.01F;
// Above the indicator's brackets, so that watching the drone itself does not work its panel's switch.
constexpr Vec3 kDroneBadgePlace{0, 0.085F, 0};
// How far it keeps above the brackets' top where they reach it: clear of their rims.
constexpr float kBadgeOverBrackets = 0.004F;
constexpr MarkerStyle kDroneBadgeStyle{Icon::Flight, kDroneStyle.color, kDroneStyle.order};

// Of the model, in metres.
constexpr Vec3 kBodySize{0.16F, 0.09F, 0.32F};
constexpr Vec3 kRotorSize{0.24F, 0.015F, 0.24F};
constexpr Vec3 kRotorPlace{0.2F, 0.04F, 0.2F};
constexpr float kArmRadius = 0.012F;

// `target` must keep its apparent size. The panel and the ring stand at `anchor`.
EntityInfoManager& AddEntityInfo(Object& visualiser, Object& anchor, Object& target, float targetRadius) {
  const InfoParts parts = AddInfoParts(anchor, kInfoWidth);
  auto& info = visualiser.Add<EntityInfoManager>();
  info.panel = parts.panel;
  info.text = parts.text;
  info.animationRing = parts.ring;
  target.Add<SphereCollider>(targetRadius);
  info.Attach(target.Add<Interactable>());
  return info;
}

// The marker is left empty for the caller to fill. The pointer component is added by RimPointer's
// template, so Get finds it only on an object made from that template.
template <class Visualiser>
Visualiser& AddWithPointer(Object& object, const MarkerStyle& style) {
  auto& visualiser = object.Add<Visualiser>();
  visualiser.marker = object.AddChild("Marker");
  visualiser.pointer = Instantiate(object, "Pointer", RimPointer(style)).Get<MapLocationMarkerPointer>();
  return visualiser;
}

void BuildSmallMapDrone(Object& object) {
  auto& drone = AddWithPointer<SmallMapDroneEntityVisualiser>(object, kDroneStyle);
  Object& symbol = AddDroneHeadingSymbol(*drone.marker);
  // AddDroneHeadingSymbol hides the arrow at first, so the round mark shows until the HeadingSign
  // is told otherwise.
  drone.heading = symbol.Get<HeadingSign>();
  drone.infoManager = AddEntityInfo(object, *drone.marker, symbol, kDroneTargetRadius);
}

void BuildSmallMapHome(Object& object) {
  AddBadge(*AddWithPointer<SmallMapHomeEntityVisualiser>(object, kHomeStyle).marker, kHomeStyle);
}

void BuildSmallMapPilot(Object& object) {
  auto& pilot = AddWithPointer<SmallMapPilotEntityVisualiser>(object, kPilotStyle);
  // "View" is the cone's own object, beside the badge, so it can be handled without touching the
  // badge. The name must match the one in AddPilotSymbol.
  pilot.fieldOfView = AddPilotSymbol(*pilot.marker).Find("View");
}

Template WaypointTemplate(const MarkerStyle& style) {
  return [style](Object& object) {
    auto& visual = object.Add<MissionWaypointVisual>();
    visual.head = AddBadge(object, style);
    visual.pole = AddWaypointPole(object);
    // Only the middle style has no icon. On the first and last waypoints the badge's icon already
    // takes the head's centre, so no number is added there.
    if (style.icon == Icon::None) visual.numberIndicator = AddWaypointNumber(*visual.head);
  };
}

void BuildSmallMapMission(Object& object) {
  auto& mission = object.Add<SmallMapMissionVisualiser>();
  mission.markerStart = WaypointTemplate(kFirstWaypointStyle);
  mission.markerMiddle = WaypointTemplate(kWaypointStyle);
  mission.markerEnd = WaypointTemplate(kLastWaypointStyle);
  mission.lineManager = object.Add<MissionWaypointLineredererManager>();
  mission.lineManager->lineTemplate = [](Object& line) { AddMapLine(line, "Line", kRouteLine); };
  mission.marker = object.AddChild("Marker");
  // The target sign draws nothing. It only carries the collider and the Interactable, and as a
  // sign it has the constant apparent size that AddEntityInfo asks for.
  mission.infoManager =
      AddEntityInfo(object, *mission.marker, AddSign(*mission.marker, "Target", 0), kWaypointTargetRadius);
}

// The front rotors are of the drones' colour, so that the heading can be read.
MeshPtr DroneMesh() {
  MeshData mesh;
  AddBlob(mesh, kZero, kBodySize, kWhite);
  // The signs pick the corner: (-1, 1, 1) puts a rotor at (-0.2, 0.04, 0.2). With y at 1
  // throughout, all four stand at the same height, and a positive z marks the front pair.
  for (const Vec3& corner : {Vec3(1, 1, 1), Vec3(-1, 1, 1), Vec3(1, 1, -1), Vec3(-1, 1, -1)}) {
    AddRod(mesh, kZero, corner * kRotorPlace, kArmRadius, Theme::kMutedText);
    AddBlob(mesh, corner * kRotorPlace, kRotorSize, corner.z > 0 ? kDroneStyle.color : Theme::kTrack);
  }
  return Mesh::Create(std::move(mesh));
}

Template WorldSizeDrone(Object& worldRoot) {
  // The mesh is made once, with the template, and shared by the drones built from it.
  return [worldRoot = Ref(worldRoot), mesh = DroneMesh()](Object& object) {
    auto& drone = object.Add<WorldSizeDroneEntityVisualiser>();
    drone.droneHolder = object.AddChild("Drone holder");
    drone.model = drone.droneHolder->AddChild("Model");
    drone.model->Add<MeshRenderer>(mesh, Material{.lit = true});
    // The offset is applied below the sign, so it is measured as the viewer sees it and not along
    // the drone's axes. The badge, panel and ring all hang from this anchor and move with it.
    Object& anchor =
        AddSign(*drone.droneHolder, "Drone sign", kDroneSignOrder).AddChild("Badge place", kDroneBadgePlace);
    Object& badge = AddBadge(anchor, kDroneBadgeStyle);
    // Nearby, where the brackets are seen larger, it rises with their top rather than lie on the line up from it.
    auto& above = anchor.Add<AboveBrackets>();
    // The badge's centre is at the anchor, so half its height, 0.0095, is what reaches down
    // towards the brackets.
    above.reach = badge.Get<Shape>()->size.y / 2;
    above.gap = kBadgeOverBrackets;
    // The visualiser may call this long after the template has run, hence the Refs, and the
    // badge's place is checked before it is linked. The indicator is put under the world root, not
    // under the drone's object.
    drone.buildIndicator = [worldRoot, above = Ref(above)](const Uuid& id, Object& followed) -> Object& {
      return Instantiate(*worldRoot, fmt::format("Indicator {}", id), [&](Object& mount) {
        Hud::DroneIndicator& indicator = Hud::BuildDroneIndicator(mount, followed);
        indicator.id = id;
        indicator.Owner().SetPosition(followed.Position());
        if (above) above->indicator = indicator;
      });
    };
    // A marker's information in the world keeps clear of it.
    badge.Add<Ui::KeptClearSign>();
    drone.infoManager = AddEntityInfo(object, anchor, badge, kDroneTargetRadius);
  };
}

// Home and pilot differ here only in the visualiser's class and the style. Neither gets an
// information panel or a touch target.
template <class Visualiser>
Template WorldSizeBadge(const MarkerStyle& style) {
  return [style](Object& object) {
    Object& badge = AddBadge(object, style);
    object.Add<Visualiser>().model = badge;
    // A drone's panel may stand over it, but its line to the drone does not cross it, as if it pointed there.
    badge.Add<Hud::CrossedByNoLeader>();
  };
}

void Extend(MapSurface& map, EntityVisualiserType kind, Template extension) {
  auto* spawner = map.Owner().Get<EntityVisualiserSpawner>();
  // Without a spawner the extension is dropped silently, so a map must have been given its
  // visualisers first.
  if (spawner == nullptr) return;
  Template& build = spawner->visualiserDict.at(kind);
  // The old template is moved into the new one before the slot is overwritten. Extending a kind
  // again wraps it once more, so extensions run in the order they were added, and only on objects
  // built afterwards.
  build = [own = std::move(build), extension = std::move(extension)](Object& object) {
    own(object);
    extension(object);
  };
}

Template DockedPanel(const MapPlaces& places, const MarkerStyle& style) {
  return [places, style](Object& object) {
    // This needs the EntityInfoManager that the kind's own template adds, so it suits only drones
    // and missions, not homes or pilots.
    const auto& info = *object.Get<EntityInfoManager>();
    DockInfoPanel(places, *info.panel, info.text->Owner(), style.color);
  };
}

}  // namespace

void BuildVisualisers(const Ui::Stage& stage, const MapPlaces& places) {
  using enum EntityVisualiserType;
  places.classicMarkers.Add<ExperimentalFeatureActivitySetter>();

  AddFrontVisualisers(places.front);
  Extend(places.front, Drone, DockedPanel(places, kDroneStyle));
  Extend(places.front, Waypoint, DockedPanel(places, kWaypointStyle));
  // There is no Waypoint entry here, so extending that kind on this map would make the
  // dictionary's at() throw.
  places.worldSize.Owner().Add<EntityVisualiserSpawner>(MapType::Worldsize).visualiserDict = {
      {Drone, WorldSizeDrone(stage.worldRoot)},
      {Home, WorldSizeBadge<WorldSizeHomeEntityVisualiser>(kHomeStyle)},
      {Pilot, WorldSizeBadge<WorldSizePilotEntityVisualiser>(kPilotStyle)}};

  Object& collections = places.managers.AddChild("Entity collections");
  collections.Add<DroneEntityCollection>();
  collections.Add<HomeEntityCollection>();
  collections.Add<PilotEntityCollection>();
  collections.Add<MissionCollection>();
}

// Call it once for a map, as each call adds another spawner.
void AddFrontVisualisers(MapSurface& map) {
  using enum EntityVisualiserType;
  auto& spawner = map.Owner().Add<EntityVisualiserSpawner>(MapType::Front);
  spawner.frontSpawnScale = kUnitsPerMetreOfHeight;
  spawner.visualiserDict = {{Drone, BuildSmallMapDrone},
                            {Home, BuildSmallMapHome},
                            {Pilot, BuildSmallMapPilot},
                            {Waypoint, BuildSmallMapMission}};
}

void ExtendDroneVisualisers(MapSurface& map, Template extension) {
  Extend(map, EntityVisualiserType::Drone, std::move(extension));
}

}  // namespace Corvendale::Maps
