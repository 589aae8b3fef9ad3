/*
 * Builds the objects of the front map, which is either small on the belt's panel or big in the
 * room, and of the world-size map, and connects their behaviours. BuildFlatMaps makes the pivots
 * and both surfaces first and gathers them in a MapPlaces; the Add functions take that and hang
 * controls, markers and the sky map on it. Behaviours that show and hide parts of the panel sit on
 * manager objects outside it, so they are not switched off with what they control. The order of
 * the steps matters where one reads a reference that an earlier one has set.
 */
#include "maps/scene/flat_maps_scene.h"

#include "engine/scene/clear_area.h"
#include "maps/behaviours.h"
#include "maps/flat/map_modes.h"
#include "maps/flat/map_panel.h"
#include "maps/flat/sky_map.h"
#include "maps/flat/world_size_map.h"
#include "maps/markers/location_markers.h"
#include "maps/scene/marker_templates.h"
#include "maps/world_markers/marker_managers.h"
#include "ui/behaviours/hud_area.h"
#include "ui/scene/buttons.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

// Both maps begin at this zoom. On the front map, whose driver gets the limits below, that leaves
// three levels to zoom in and five to zoom out.
constexpr float kZoom = 16;
constexpr float kMinZoom = 11;
constexpr float kMaxZoom = 19;
constexpr float kWorldSizeReachMetres = 500;
constexpr Vec3 kBigMapOffset{0, -1.05F, 1.7F};

// In the units of the front map's frame.
constexpr float kTileSize = 0.4F;
constexpr float kRadius = MapExtentEvent::Radius;
constexpr float kSensorSize = 0.025F;
constexpr float kLongestScaleBar = 0.14F;
constexpr float kHighestWaypointMetres = 300;

// In metres on the panel, from the middle of the map.
constexpr float kPanelScale = Ui::Stage::kMapDiameter / 2 / MapPlaces::kRimRadius;
constexpr float kBackingDepth = 0.002F;
constexpr Vec3 kLockPlace{0.176F, -0.1F, 0};
constexpr Vec2 kLockSize{0.076F, 0.048F};
constexpr Vec3 kPlatePlace{-0.172F, -0.085F, 0};
constexpr Vec2 kPlateSize{0.066F, 0.07F};
constexpr Vec3 kPlateCaptionPlace{0, -0.018F, 0};
constexpr Vec3 kScalePlace{0.176F, -0.057F, 0};
constexpr Vec2 kScaleSize{0.076F, 0.028F};
constexpr float kScaleBarDrop = 0.008F;
constexpr float kScaleBarThickness = 0.002F;
constexpr float kScaleTextRise = 0.004F;
constexpr Vec3 kMapHintPlace{0.112F, -0.108F, -0.004F};
// In metres on the unturned face and not in the map's units, two on either side of the map.
constexpr std::array<Vec3, 4> kInfoPlaces{
    {{0.212F, -0.068F, 0}, {-0.212F, -0.068F, 0}, {0.212F, 0.036F, 0}, {-0.212F, 0.036F, 0}}};
constexpr float kRimThickness = 0.003F;
constexpr float kSkyCameraDistance = 0.15F;
constexpr int kSkyMapPixels = 512;
constexpr Vec3 kSkyMapPlace{-0.44F, -0.2F, 0};  // in the head's view
constexpr Vec3 kBeltHintPlace{-0.1F, 0, 0};
constexpr float kSpinnerSize = 0.04F;
constexpr float kSpinnerThickness = 0.004F;
constexpr float kSpinnerSweepDeg = 270;
constexpr float kSpinnerDegPerSecond = 300;
constexpr Vec2 kLoadingTagOffset{0, -0.04F};
constexpr float kLoadingHeight = 0.25F;

constexpr Color kWorldBuildings = Theme::kAccent.WithAlpha(0.22F);

// The buildings are glass. The hazard warning shows a whole tile's buildings when one is close, so while they are
// switched off only what lies within the warning distance is drawn: amber, and red close to the drone.
constexpr Shader kWorldBuildingShader{"World-size buildings", R"(
uniform float _BUILDINGS_ARE_VISIBLE;
uniform float _HAZARD_WARNING_IS_ENABLED;
uniform float _HazardWarningDistance;
uniform vec4 _DroneWorldPosition;

vec4 Shade(vec4 color) {
  float away = distance(worldPosition, _DroneWorldPosition.xyz) / max(_HazardWarningDistance, 0.001);
  float danger = _HAZARD_WARNING_IS_ENABLED * (1.0 - smoothstep(0.7, 1.0, away));
  vec3 warning = mix(vec3(1.0, 0.32, 0.28), vec3(1.0, 0.69, 0.13), smoothstep(0.25, 0.6, away));
  vec4 glass = _BUILDINGS_ARE_VISIBLE > 0.5 ? color : vec4(warning, 0.0);
  vec4 shaded = mix(glass, vec4(warning, 0.45), danger);
  if (shaded.a < 0.004) discard;
  return shaded;
})"};

Object& AddManager(Object& managers, std::string name) { return managers.AddChild(std::move(name)); }

MapKit::TileMap& AddTiles(Object& frame, std::string name) {
  auto& tiles = frame.AddChild(std::move(name)).Add<MapKit::TileMap>();
  tiles.SetZoom(kZoom);
  return tiles;
}

FlatMapSurface& BuildFrontMap(Object& managers, Object& pivot) {
  Object& frame = pivot.AddChild("Map root");
  frame.Add<SortingGroup>();
  MapKit::TileMap& tiles = AddTiles(frame, "Front map");
  tiles.Owner().SetTag("MapOrigin");
  tiles.tileSize = kTileSize;
  // The volume is a child of the frame and so moves and scales with the map. It has to be set
  // here, since BuildFlatMaps dereferences it right after this function.
  tiles.clip = frame.AddChild("Clip volume").Add<ClipVolume>();
  tiles.buildingLayers.emplace_back();

  Object& object = AddManager(managers, "Front map driver");
  auto& surface = object.Add<FlatMapSurface>(tiles, FlatMapSurface::Kind::Front);
  auto& driver = object.Add<MapDriver>(surface);
  driver.minZoom = kMinZoom;
  driver.maxZoom = kMaxZoom;
  object.Add<CameraAspect>().map = tiles;
  auto& clipper = object.Add<TilesToClipMap>();
  clipper.map = surface;
  clipper.clippingSphere = tiles.clip;
  return surface;
}

// Draws the glass before other transparent things, so that it never tints the drone's indicator.
class DrawnFirst : public MapKit::ObjectModifier {
 public:
  void Run(MapKit::BuildingEntity& entity, MapKit::MapTile&) override { entity.order = kOrder; }

 private:
  static constexpr int kOrder = -2;
};

FlatMapSurface& BuildWorldSizeMap(Object& managers, Object& worldRoot) {
  Object& frame = worldRoot.AddChild("World-size map root");
  MapKit::TileMap& tiles = AddTiles(frame, "World-size map");
  tiles.scaling = MapKit::ScalingType::WorldScale;
  tiles.tileLayer = Layers::Terrain;
  tiles.SetImagery(MapKit::Imagery::None);
  tiles.SetExaggeration(1);
  tiles.SetViewExtent(kWorldSizeReachMetres);
  // The colliders on the Hazard layer are there even where the shader discards the pixels:
  // switching the buildings off changes what is seen, not what a physics query hits.
  tiles.buildingLayers.push_back(
      {.material = {.color = kWorldBuildings, .lit = true, .shader = &kWorldBuildingShader},
       .layer = Layers::Hazard,
       .hasColliders = true,
       .modifiers = {std::make_shared<TileMeshRendererDisabled>(), std::make_shared<DrawnFirst>()}});
  frame.Add<WorldSizeMap>().map = tiles;
  return AddManager(managers, "World-size surface").Add<FlatMapSurface>(tiles, FlatMapSurface::Kind::WorldSize);
}

// The dark disc under the small map, which says why it is empty until the map covers it.
Object& AddBacking(Object& face, Object& managers) {
  Object& backing = face.AddChild("Backing", kForward * kBackingDepth);
  auto& disc = backing.Add<Shape>(Vec2(Ui::Stage::kMapDiameter), Theme::kPanel, Ui::Stage::kMapDiameter);
  disc.borderWidth = Theme::kHairline;
  disc.borderColor = Theme::kOutline;
  // Lower orders are drawn earlier. The disc and the rim lie two steps below the waypoints, so a
  // waypoint near the edge is drawn over both.
  disc.order = kWaypointStyle.order - 2;
  // Covers the clipped edge, which is not anti-aliased.
  const float rimDiameter = 2 * kRadius * kPanelScale + kRimThickness;
  auto& rim = face.AddChild("Rim", kBack * Theme::kHairline).Add<Arc>(rimDiameter, kRimThickness);
  // Fully opaque, as the jagged edge beneath would otherwise show through.
  rim.color = Theme::kPanel.WithAlpha(1);
  rim.order = disc.order;
  AddManager(managers, "Map notice").Add<InfoTextManager>().text =
      backing.AddChild("Notice").Add<Text>("Waiting for the\ndrone's position", Theme::kBodySize, Theme::kMutedText);
  return backing;
}

Object& AddScale(Object& labels, Object& managers, MapKit::TileMap& tiles) {
  Object& label = labels.AddChild("Scale", kScalePlace);
  label.Add<Shape>(kScaleSize, Theme::kPanel, Theme::kControlRadius);
  auto& scale = AddManager(managers, "Map scale").Add<DistanceMeasurement>();
  scale.map = tiles;
  scale.distanceLabel = label;
  scale.longestBar = kLongestScaleBar;
  scale.text = label.AddChild("Distance", kUp * kScaleTextRise).Add<Text>("", Theme::kCaptionSize);
  scale.bar = label.AddChild("Bar", kDown * kScaleBarDrop);
  // The image is as wide as one unit of the map's frame appears on the panel, so the bar's x scale
  // is its length in those units: at 0.14, the longest allowed, it spans 0.14 of a unit on the
  // map.
  scale.bar->Add<Image>().size = {kPanelScale, kScaleBarThickness};
  return label;
}

Object& AddLockButton(Object& face) {
  Object& mount = face.AddChild("Lock mount", kLockPlace);
  Button& button = Widgets::Tile(mount, "Lock", Icon::Lock);
  Widgets::Sized(button, kLockSize.x, kLockSize.y).Owner().SetName("Map lock");
  auto& lock = button.Owner().Add<MapScrollerLockManager>();
  lock.button = button;
  Ui::OnPress(button, [lock = Ref(lock)] { lock->ToggleScrollerLock(); });
  // The mount is returned and not the button, so that whoever moves the lock moves its place and
  // leaves the button's own layout alone.
  return mount;
}

// While the big map is shown the belt would hold the map's own buttons, the demo's bar and the belt's lock over its
// middle: they stand in one row at its far edge instead, the bar, the map's buttons, the map's lock and the belt's.
void AddBigMapControls(const MapPlaces& places, const Ui::Stage& stage, Object& lock) {
  auto& controls = stage.root.AddChild("Big map controls").Add<BigMapControls>();
  controls.map = places.front;
  // The belt must carry its HudClearance before the maps are built: the result of Get is
  // dereferenced at once, here and in BuildFlatMaps.
  controls.hud = *stage.belt.Get<Ui::HudClearance>();
  controls.controls = {{stage.modes, true}, {stage.mapRow, true}, {lock}, {stage.beltLock}};
}

void AddGrabHint(Object& parent, const Vec3& place, UIComponentStateTarget target, Icon icon) {
  Object& object = parent.AddChild("Grab hint", place);
  auto& image = object.Add<Image>(icon, Theme::kIconSize);
  image.outline.widthEm = 0.07F;
  auto& hint = object.Add<InteractionIconManager>();
  // The object that carries the behaviour is also the pivot and holds the image, so a hint needs
  // nothing beyond its place and the state it reacts to.
  hint.iconPivotPoint = object;
  hint.meshRenderer = image;
  hint.target = target;
  hint.grabbedMaterial.color = Theme::kAccent;
}

// Turns its object about the line of sight.
class Spinner : public Component {
  // Scaled by the frame's duration, the speed does not depend on the frame rate: 300 degrees a
  // second make a full turn in 1.2 seconds.
  void Update() override { Spin(Owner(), kBack, kSpinnerDegPerSecond * Time::Delta()); }
};

void AddLoadingIndicator(Object& bigMapPivot) {
  Object& indicator = bigMapPivot.AddChild("Loading indicator", kUp * kLoadingHeight);
  indicator.Add<BigMapLoadingReceiver>();
  // The arc turns on a child of the sign, so the spinning does not disturb the way the sign itself
  // is held.
  Object& wheel = AddSign(indicator, "Wheel", 0).AddChild("Arc");
  // The disc reaches two thicknesses beyond the arc on each side: 0.04 + 4 * 0.004 is 0.056.
  wheel.Add<Shape>(Vec2(kSpinnerSize + 4 * kSpinnerThickness), Theme::kPanel, kSpinnerSize);
  auto& arc = wheel.Add<Arc>(kSpinnerSize, kSpinnerThickness);
  // The missing quarter is what makes the turning visible; a closed ring would seem to stand
  // still.
  arc.sweepDeg = kSpinnerSweepDeg;
  arc.color = Theme::kAccent;
  wheel.Add<Spinner>();
  AddTag(indicator, "Text", kLoadingTagOffset).Set("Loading map");
}

// Keeps its object in the middle of one edge of the big map.
class EdgeLabel : public Component {
 public:
  // The side is a unit vector along x or z, pointing from the middle of the map to the edge in
  // question.
  explicit EdgeLabel(const Vec3& side) : side(side) {}

 private:
  void Start() override {
    // The extent's minimum is negated because the side brings its own sign: for MinX = -2 and a
    // side of -1 in x, -1 * 2 gives -2 again. The axis on which the side is 0 stays at 0, the
    // frame's middle. Until the first event the label keeps the place it was created at.
    listeners.OnEvent<MapExtentEvent>([this](const MapExtentEvent& extent) {
      Owner().SetLocalPosition(
          side * Vec3(side.x > 0 ? extent.MaxX : -extent.MinX, 0, side.z > 0 ? extent.MaxZ : -extent.MinZ));
    });
  }

  Vec3 side;
  Listeners listeners;
};

Object& AddCardinalPoints(Object& level) {
  Object& labels = level.AddChild("Big map labels");
  for (const auto& [name, side] : kCardinalPoints) {
    Object& label = labels.AddChild(name);
    label.Add<EdgeLabel>(side);
    Text& letter = AddTag(label, "Cardinal point");
    letter.Set(name);
    // It stands out beyond the map's edge, where the HUD does not give way to the map: a corner that comes before it
    // yields to it, or drops what it keeps in sight clear of it, as for a waypoint.
    letter.Owner().Parent()->Add<Ui::FixedSign>();
  }
  return labels;
}

Interactable& AddHandle(Object& object) {
  object.SetLayer(Layers::ScrollHandle);
  return object.Add<Interactable>();
}

// The surfaces to drag by are flat, so that the markers on them can be reached.
// The HUD gives way where the big map lies behind it.
MapScroller& AddScroller(MapSurface& map, Object& smallMapParts, Object& bigMapParts, Ui::HudClearance& hud) {
  auto& scroller = map.Frame().AddChild("Scroller").Add<MapScroller>();
  scroller.map = map;
  scroller.Owner().Add<MapScrollerLockReceiver>();

  // Both surfaces feed the same scroller. Each hangs under the parts of its own map size, and so
  // is there to be dragged only while those parts are shown.
  Object& disc = smallMapParts.AddChild("Small map surface");
  disc.Add<DiscCollider>(kRadius);
  scroller.Attach(AddHandle(disc));

  Object& rectangle = bigMapParts.AddChild("Big map surface");
  rectangle.Add<MapExtentReceiver>();
  // The area and the collider run from 0 to 1 and not from -0.5 to 0.5, so the object's position
  // is a corner of the map and its scale the map's size: a map from -2 to 3 needs position -2 and
  // scale 5. The two centres have to stay alike, or the HUD would give way to another area than
  // the one that can be dragged.
  rectangle.Add<ClearArea>().centre = {0.5F, 0, 0.5F};
  hud.panels.emplace_back(rectangle);
  rectangle.Add<BoxCollider>(Vec3(1, 0, 1)).centre = {0.5F, 0, 0.5F};
  scroller.Attach(AddHandle(rectangle));
  return scroller;
}

// Marker has to offer a map and a markerPrefab. The reference returned lets the caller set what
// only one kind needs, such as the drone's spawnScale.
template <class Marker>
Marker& AddLocationMarker(const MapPlaces& places, std::string name, Template symbol) {
  auto& marker = AddManager(places.classicMarkers, std::move(name)).Add<Marker>();
  marker.map = places.front;
  marker.markerPrefab = std::move(symbol);
  return marker;
}

MissionMarkerController& AddWaypoints(Object& parent, std::string name, MapSurface& map) {
  auto& controller = AddManager(parent, std::move(name)).Add<MissionMarkerController>();
  controller.map = map;
  // The common style is applied before the controller is returned, so a caller can still replace
  // parts of it, as is done with the prefab of the world-size waypoints.
  StyleWaypoints(controller);
  return controller;
}

void AddClassicMarkers(const MapPlaces& places) {
  AddLocationMarker<HomeLocationMarker>(places, "Home marker", HomeSymbol(places.front));
  AddLocationMarker<PilotLocationMarker>(places, "Pilot marker", PilotSymbol(places.front));
  AddLocationMarker<DroneLocationMarker>(places, "Drone marker", DroneSymbol(places.front)).spawnScale =
      kUnitsPerMetreOfHeight;

  auto& waypoints = AddWaypoints(places.classicMarkers, "Front map waypoints", places.front);
  waypoints.clip = places.clip;
  // Height on the front map is drawn to this factor and capped by the line below, so a waypoint at
  // 450 m gets the pole of one at 300 m. The cap shortens the pole only; the waypoint itself keeps
  // its altitude.
  waypoints.markerAltitudeScaleFactor = kUnitsPerMetreOfHeight;
  waypoints.maxHeightClampMeters = kHighestWaypointMetres;
  AddWaypoints(places.classicMarkers, "World-size waypoints", places.worldSize).markerPrefab = BuildWorldSizeWaypoint;
}

MeshPtr Assemble(std::initializer_list<std::pair<MeshData, Vec3>> parts, const Quat& turn = kIdentity) {
  MeshData whole;
  // A part is turned about its own origin first and moved afterwards, so its place is not affected
  // by the turn. The parts end up in one mesh, which can then carry only one material.
  for (const auto& [part, place] : parts) whole.Append(part, glm::translate(Mat4(1), place) * glm::mat4_cast(turn));
  return Mesh::Create(std::move(whole));
}

void AddSensorMarkers(const MapPlaces& places) {
  using namespace Primitives;
  auto& sensors = AddManager(places.managers, "Sensor markers").Add<SensorDataMarker>();
  sensors.map = places.front;
  sensors.clippingSphere = places.clip;
  // The models below are about one unit in size, and this brings them down to the map: the
  // vehicle's body, 1.4 long, comes to 0.035 of the frame's units.
  sensors.spawnScale = kSensorSize;
  sensors.vehicleMaterial = {.color = Color::Hex(0xFF7A1A), .lit = true};
  sensors.humanMarker = Assemble({{Cone(0.45F, 1), {0, 0.5F, 0}}, {Sphere(0.27F), {0, 1.1F, 0}}});
  // The body reaches from 0.025 to 0.375 in height and the cabin from 0.35 to 0.65; the small
  // overlap keeps a gap from opening between them.
  sensors.vehicleMarker =
      Assemble({{Box({0.7F, 0.35F, 1.4F}), {0, 0.2F, 0}}, {Box({0.6F, 0.3F, 0.7F}), {0, 0.5F, -0.15F}}});
  // Cone and wing are modelled upright, and the quarter turn about x lays them level. As both sit
  // at the origin, they stay together in the turn.
  sensors.flyingVehicleMarker =
      Assemble({{Cone(0.25F, 1.5F), kZero}, {Box({1.4F, 0.3F, 0.08F}), kZero}}, Euler(90, 0, 0));
}

void AddWorldMarkers(const MapPlaces& places, Object& face) {
  Object& mount = face.AddChild("Marker plate mount", kPlatePlace);
  auto& front = AddManager(places.managers, "Front map world markers").Add<MarkerSpawnManager>();
  front.map = places.front;
  // The places are captured by value, because the template runs whenever a marker is made, long
  // after this function has returned.
  front.markerPrefab = [places](Object& marker) {
    // This has to come first: it builds the MarkerInfoManager, with its panel and text, that the
    // next lines fetch and dereference.
    BuildWorldMarker(marker);
    const auto& info = *marker.Get<MarkerInfoManager>();
    DockInfoPanel(places, *info.infoText, info.text->Owner(), kWorldMarkerStyle.color);
  };
  front.spawnPlate = mount.AddChild("Marker plate");
  // One step below the markers' order, so that a marker lying on the plate is drawn over it.
  front.spawnPlate->Add<SortingGroup>().order = kWorldMarkerStyle.order - 1;
  front.spawnPlate->Add<Shape>(kPlateSize, Theme::kPanel, Theme::kPanelRadius);
  front.spawnPlate->AddChild("Caption", kPlateCaptionPlace)
      .Add<Text>("Drag onto\nthe map", Theme::kCaptionSize, Theme::kMutedText);
  places.belt.panels.emplace_back(*front.spawnPlate);
  // A sibling of the plate and not its child, so it does not belong to the plate's sorting group.
  front.spawner = mount.AddChild("Marker spawner");

  auto& worldSize = AddManager(places.managers, "World-size world markers").Add<WorldMarkersManager>();
  worldSize.map = places.worldSize;
  worldSize.markerPrefab = BuildWorldSizeMarker;
}

void AddSkyMap(const MapPlaces& places, Object& face, Object& hud) {
  constexpr float kDiameter = Ui::Stage::kMapDiameter;
  auto& camera = face.AddChild("Sky map camera", kBack * kSkyCameraDistance).Add<Camera>();
  // The camera and its picture both begin switched off, and SkyMap holds a reference to each.
  camera.SetEnabled(false);
  // Half the map's diameter above and below the centre, on a square target, frames the disc
  // exactly. The clip planes, at 0.002 and 0.3, leave the face in the middle of the range at 0.15.
  camera.orthographicHalfHeight = kDiameter / 2;
  camera.nearClip = kBackingDepth;
  camera.farClip = 2 * kSkyCameraDistance;
  camera.backgroundColor = Theme::kPanel.WithAlpha(1);
  camera.target = std::make_shared<RenderTarget>(kSkyMapPixels, kSkyMapPixels);

  auto& skyMap = AddManager(places.managers, "Sky map").Add<SkyMap>();
  skyMap.map = places.front;
  skyMap.camera = camera;
  skyMap.picture = hud.AddChild("Sky map picture", kSkyMapPlace);
  // The image takes its texture from the camera's target, which therefore has to be created before
  // it. Its corner radius of half the side cuts the square picture to the round shape of the map.
  skyMap.picture->Add<Image>(camera.target->ColorTexture(), Vec2(kDiameter)).cornerRadius = kDiameter / 2;
  skyMap.picture->SetActive(false);
}

// What belongs to one of the two sizes, and the switching between them.
void AddModes(const MapPlaces& places, const Ui::Stage& stage, Object& face) {
  // What belongs to the big map hangs under this object, so that it lies on the map's ground and
  // not at the frame's origin.
  Object& level = places.front.Frame().AddChild("Ground level");
  level.Add<GroundLevelFollower>().map = places.front;
  auto& modes = AddManager(places.managers, "Map modes").Add<MapModeChangeManager>();
  modes.map = places.front.Tiles();
  modes.bigMapPivotPoint = places.bigMapPivot;
  modes.smallMapPivotPoint = places.smallMapPivot;
  modes.worldRoot = stage.worldRoot;
  modes.smallMapComponents = places.smallMapParts;
  modes.bigMapComponents = level.AddChild("Big map parts");
  modes.bigMapLabels = AddCardinalPoints(level);
  modes.mask = Layers::Map;

  // The panel's own plane and metres again, within what hides while the map is big.
  Object& smallFace = places.smallMapParts.AddChild("Face");
  smallFace.SetWorldPose(face.WorldPose());
  // The pose covers only position and rotation. This scale cancels the plane's kPanelScale, since
  // the product of the two is 1, and sizes below are in metres once more.
  smallFace.SetLocalScale(1 / kPanelScale);
  Object& backing = AddBacking(smallFace, places.managers);
  // Whatever is put under this object stays hidden until the map has its origin. The backing with
  // its notice is left outside, as it has to be seen before that.
  Object& onceKnown = smallFace.AddChild("With an origin");
  AddManager(places.managers, "Map origin").Add<MapInitObjectEnabler>().visibleAfterInitialize = {onceKnown};
  AddGrabHint(onceKnown, kMapHintPlace, UIComponentStateTarget::SmallMap, Icon::PanTool);

  auto& toggle = AddManager(places.managers, "Map panel toggle").Add<FrontPanelToggleReceiver>();
  toggle.open = face;
  toggle.distanceLabels = smallFace.AddChild("Distance labels");
  // The scroller's big surface goes under bigMapComponents, which must have been set above, as it
  // is dereferenced here. In the same way the distance labels have to exist before the scale is
  // added to them.
  toggle.touchPanel = AddScroller(places.front, places.smallMapParts, *modes.bigMapComponents, places.belt);
  Object& scale = AddScale(*toggle.distanceLabels, places.managers, places.front.Tiles());
  // The map's disc and what stands beside it reach out past the modes row above them, and are as much the belt's as
  // the rows: the HUD gives way to them, and the drones' panels keep clear of them.
  places.belt.panels.emplace_back(backing);
  places.belt.panels.emplace_back(scale);
}

}  // namespace

void DockInfoPanel(const MapPlaces& places, Object& panel, Object& text, Color leaderColor) {
  auto& dock = panel.Add<InfoPanelDock>();
  // The face is the parent of the map's plane. It is neither turned nor scaled like the plane,
  // which is why the places can be given in metres on the panel.
  dock.face = places.panel.Parent();
  dock.places = kInfoPlaces;
  dock.leader = AddMapLine(panel, "Leader", leaderColor);
  // The text's parent is both the end of the leader and the part that joins the belt, so the text
  // must already have a parent when this is called.
  dock.leaderEnd = text.Parent();
  // Beside the map, it is one of the belt's parts while it lasts.
  places.belt.Join(*text.Parent());
}

MapPlaces BuildFlatMaps(const Ui::Stage& stage) {
  Object& managers = AddManager(stage.managers, "Maps");
  Object& bigMapPivot = stage.root.AddChild("Big map pivot");
  // The anchor sits on the pivot alone, so the loading indicator, another child of this pivot,
  // moves along with the big map.
  bigMapPivot.Add<BigMapAnchor>().offset = kBigMapOffset;

  Object& face = stage.map.AddChild("Map panel");
  face.Add<SortingGroup>();
  Object& panel = face.AddChild("Map plane");
  // The map's ground is level in its frame, with y upwards. This turn sets it upright in the
  // panel, so that heights on the map rise out of the panel.
  panel.SetLocalRotation(Euler(-90, 0, 0));
  panel.SetLocalScale(kPanelScale);
  Object& smallMapParts = panel.AddChild("Small map parts");
  Object& smallMapPivot = smallMapParts.AddChild("Small map pivot");
  // The map is built under the small map's pivot and therefore starts out small, on the panel.
  FlatMapSurface& front = BuildFrontMap(managers, smallMapPivot);

  // The front map must be finished by now, because its clip volume is read here. The world-size
  // map is built while this list is being filled in.
  const MapPlaces places{.front = front,
                         .clip = *front.Tiles().clip,
                         .worldSize = BuildWorldSizeMap(managers, stage.worldRoot),
                         .managers = managers,
                         .classicMarkers = AddManager(managers, "Classic markers"),
                         .panel = panel,
                         .smallMapParts = smallMapParts,
                         .smallMapPivot = smallMapPivot,
                         .bigMapPivot = bigMapPivot,
                         .belt = *stage.belt.Get<Ui::HudClearance>()};
  AddModes(places, stage, face);
  // The lock button is made on the panel first, and its mount is then handed over as one of the
  // controls that stand at the big map's far edge.
  AddBigMapControls(places, stage, AddLockButton(face));
  AddSkyMap(places, face, stage.hud);
  AddLoadingIndicator(bigMapPivot);
  AddGrabHint(stage.beltHandle, kBeltHintPlace, UIComponentStateTarget::BeltGuiHandle, Icon::OpenWith);
  AddClassicMarkers(places);
  AddSensorMarkers(places);
  AddWorldMarkers(places, face);
  AddManager(managers, "Map start-up").Add<MapInitManager>();
  return places;
}

}  // namespace Corvendale::Maps
