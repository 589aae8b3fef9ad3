#include "engine/physics/collider.h"
#include "maps/behaviours.h"
#include "maps/scene/marker_templates.h"
#include "traffic/aircraft/plane_markers.h"
#include "traffic/aircraft/traffic_markers.h"
#include "traffic/aircraft/uav_manager.h"
#include "traffic/scene/traffic_parts.h"

namespace Corvendale::Traffic {

using namespace Engine;
using Maps::MarkerStyle;

namespace {

// Coloured by the warning of their direction, which starts white.
constexpr MarkerStyle kPlaneStyle{Icon::Flight, kWhite, 0};
constexpr MarkerStyle kTrafficStyle{Icon::Flight, Color::Hex(0xFFD166), -1};
constexpr float kPlaneTouchRadius = 0.016F;

// In the real surroundings, metres.
constexpr float kSpeedLineWidth = 0.4F;
constexpr float kTrailWidth = 0.3F;
constexpr float kTrailSeconds = 60;
constexpr Vec2 kAltitudeOffset{0, -0.024F};
// From the sign's centre, in its units: twice as far as its farthest corner with a height of five digits.
constexpr float kSignReach = 0.1F;
constexpr unsigned kTimeoutMs = 20000;

// On a map, in the units of the symbol.
constexpr float kMapSpeedWidth = 0.0004F;
constexpr float kMapTrailWidth = 0.0003F;
// The symbol's units, in those of the map's frame, and the speed line's length in them for a metre per second. The
// label's text takes five times the first.
constexpr float kMapSymbolScale = 0.2F;
constexpr float kMapSpeedStretch = 0.0025F;
// The label's units, in metres as seen from the reading distance: its text, at five times the symbol's scale, is a
// caption's size there.
constexpr float kMapLabelUnit = 0.005F;

// Gives the text that the label's spawner has made, once it is there, the dark pill of the map's other tags, which
// reads over any ground, and has it show through the map as the symbol does.
class LabelLook : public Component {
  void OnCreated() override {
    if (auto* text = Owner().GetInChildren<Text>()) {
      text->color = Theme::kText;
      Maps::AddPillBehind(*text);
    }
    Maps::ShowThroughMap(Owner());
  }
};

LineRenderer& AddLine(Object& object, float width, Color color) {
  auto& line = object.Add<LineRenderer>(width, color);
  line.minPixels = 2;
  return line;
}

LineRenderer& AddLine(Object& parent, std::string name, float width, Color color) {
  return AddLine(parent.AddChild(std::move(name)), width, color);
}

// On `holder`, which may be any object: the line is in world space.
TrailDrawer& AddTrail(Object& aircraft, Object& holder, float width, ClipVolume* clip) {
  LineRenderer& line = AddLine(holder, width, kTrafficStyle.color.WithAlpha(0.6F));
  line.worldSpace = true;
  line.endColor = kTrafficStyle.color;
  if (clip != nullptr) line.clip = *clip;
  auto& trail = holder.Add<TrailDrawer>();
  trail.lineRenderer = line;
  trail.root = aircraft;
  trail.timeToLiveSeconds = kTrailSeconds;
  return trail;
}

// The plane of one direction, its rim arrow and its information panel.
Template PlaneSymbol() {
  return [](Object& marker) {
    auto& switcher = marker.Add<PlaneMarkerPointerSwitcher>();
    Object& model = Maps::AddHeadingSymbol(marker, kPlaneStyle);
    model.Add<SphereCollider>(kPlaneTouchRadius);
    switcher.planeModel = model;
    switcher.markerMesh = model;
    switcher.pointerPrefab = [](Object& pointer) {
      Maps::RimPointer(kPlaneStyle)(pointer);
      // Its panel shows the same lines as the plane's.
      Object& badge = *pointer.Find("Badge");
      badge.Add<SphereCollider>(kPlaneTouchRadius);
      Maps::AddInfoPanel(pointer.Add<AdsbInfoManager>(), badge);
    };
    switcher.isPlaced = true;
    Maps::AddInfoPanel(marker.Add<AdsbInfoManager>(), model);
  };
}

// A tag of its own would be a sign of this order, at the same place: sorted as the badge's, just after it.
static_assert(kTrafficStyle.order == Maps::kDroneStyle.order);

// An aircraft in the real surroundings: its trail, which is in world space, so that the aircraft's object stays where
// it was made.
void BuildWorldAircraft(Object& aircraft) { AddTrail(aircraft, aircraft, kTrailWidth, nullptr); }

// What stands at the place of each: a sign of constant size with the height under it, and the speed line ahead.
void BuildWorldSign(Object& holder) {
  Object& badge = Maps::AddBadge(holder, kTrafficStyle);
  Maps::AddTagToSign(badge, "Altitude", kAltitudeOffset);
  auto& group = *badge.Get<SortingGroup>();
  group.order = Maps::kAircraftSignOrder;
  // Most aircraft are out of view at any time: one test passes over all of the sign.
  group.reach = kSignReach;
  AddLine(holder, "Speed", kSpeedLineWidth, kTrafficStyle.color);
  Maps::ShowThroughMap(holder);
}

// The same on the big map.
Template BigMapAircraft(ClipVolume& clip) {
  return [clip = Ref(clip)](Object& holder) {
    auto& marker = holder.Add<SafeSkyMapMarkerSmooth>();
    marker.spawnScale = kMapSymbolScale;
    marker.speedStretchFactor = kMapSpeedStretch;
    marker.markerPrefab = [clip](Object& aircraft) {
      Maps::AddHeadingSymbol(aircraft, kTrafficStyle);
      AddLine(aircraft, "Speed", kMapSpeedWidth, kTrafficStyle.color).points = {kZero, kForward};
      AddTrail(aircraft, aircraft.AddChild("Trail"), kMapTrailWidth, clip.Get());
      // The height keeps its apparent size, as the symbol does, and turns to the head.
      Object& units = aircraft.AddChild("Label size").Add<Maps::ApparentSize>().Owner().AddChild("Label units");
      units.SetLocalScale(kMapLabelUnit);
      Object& label = units.AddChild("Label");
      label.Add<Maps::BillBoardTextSpawner>();
      label.Add<LabelLook>();
      Maps::ShowThroughMap(aircraft);
    };
  };
}

void SetUp(PlaneLocationMarker& markers, Maps::MapSurface& map) {
  markers.map = map;
  markers.markerTemplate = PlaneSymbol();
}

}  // namespace

void BuildAircraft(const Ui::Stage& stage, const Maps::AllMaps& maps) {
  Object& managers = maps.managers.AddChild("Traffic");
  auto& aircraft = managers.AddChild("Traffic aircraft").Add<SafeSkyUAVManager>();
  aircraft.parent = stage.worldRoot.AddChild("Traffic aircraft");
  aircraft.UAVTemplate = [](Object&) {};
  aircraft.UAVSmoothTemplate = BuildWorldAircraft;
  aircraft.signs = aircraft.parent->AddChild("Signs").Add<AircraftSigns>();
  aircraft.signs->SetSign(BuildWorldSign);
  aircraft.timeoutMs = kTimeoutMs;
  aircraft.worldSizeMap = maps.worldSize;
  aircraft.bigMap = maps.front;
  aircraft.markerSmoothTemplate = BigMapAircraft(maps.clip);

  auto& flat = managers.AddChild("Plane markers").Add<PlaneLocationMarker>();
  SetUp(flat, maps.front);
  // The flat map's twin tells the ring and the lists; this one only shows.
  auto& globe = managers.AddChild("3D plane markers").Add<CesiumPlaneLocationMarker>();
  SetUp(globe, maps.globe.big);
  globe.publishesWarnings = false;
}

}  // namespace Corvendale::Traffic
