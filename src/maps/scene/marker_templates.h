#pragma once

#include "engine/text/text.h"
#include "engine/widgets/theme.h"
#include "maps/markers/marker_info.h"
#include "maps/markers/mission_markers.h"

// The look of the markers, for every map. Symbols keep their apparent size at any distance and under any parent, so
// their sizes are those of the theme; they show through the terrain and the buildings.

namespace Corvendale::Maps {

// How one kind of marker looks. Where symbols overlap, the higher `order` lies on top.
struct MarkerStyle {
  Engine::Icon icon;
  Engine::Color color;
  int order;
};

inline constexpr MarkerStyle kDroneStyle{Engine::Icon::Navigation, Engine::Theme::kAccent, -1};
inline constexpr MarkerStyle kPilotStyle{Engine::Icon::Person, Engine::kWhite, -2};
inline constexpr MarkerStyle kHomeStyle{Engine::Icon::Home, Engine::Theme::kGood, -3};
inline constexpr MarkerStyle kRemoteDroneStyle{Engine::Icon::Flight, Engine::Color::Hex(0x9BE3D6), -3};
inline constexpr MarkerStyle kWorldMarkerStyle{Engine::Icon::Place, Engine::Color::Hex(0xFF5FA8), -4};
inline constexpr MarkerStyle kWaypointStyle{Engine::Icon::None, Engine::Color::Hex(0xA98BFF), -5};

// Where a drone is counts for more than what a panel in the world shows: a drone's sign in the world is drawn after
// all else there but the information that the user opened (and the HUD), so that no other drone's panel hides it.
inline constexpr int kDroneSignOrder = 1;
inline constexpr int kInformationOrder = kDroneSignOrder + 1;
// An aircraft in the surroundings counts for more still: its sign is drawn over all else there, the information too.
inline constexpr int kAircraftSignOrder = kInformationOrder + 1;
inline constexpr MarkerStyle kFirstWaypointStyle{Engine::Icon::PlayArrow, Engine::Color::Hex(0xD9CCFF), -5};
inline constexpr MarkerStyle kLastWaypointStyle{Engine::Icon::Flag, Engine::Color::Hex(0xD98BFF), -5};
// Around a tag's text, on its pill.
inline constexpr Engine::Vec2 kTagPadding{0.005F, 0.001F};
inline constexpr Engine::Color kRouteLine = Engine::Color::Hex(0x8257F5);

// The front map's frame units to a metre of height.
inline constexpr float kUnitsPerMetreOfHeight = 0.0007F;

// The letters around a big map, and their directions in its frame.
inline constexpr std::pair<const char*, Engine::Vec3> kCardinalPoints[] = {
    {"N", Engine::kForward}, {"E", Engine::kRight}, {"S", Engine::kBack}, {"W", Engine::kLeft}};

// Parts. Each adds a child and gives it back.

// A child of constant apparent size that faces the viewer.
Engine::Object& AddSign(Engine::Object& parent, std::string name, int order);
// A round sign with the style's icon, if it has one.
Engine::Object& AddBadge(Engine::Object& parent, const MarkerStyle& style);
// The style's icon, lying flat and pointing along the parent's z axis.
Engine::Object& AddHeadingSymbol(Engine::Object& parent, const MarkerStyle& style);
// The drone's heading symbol, and a plain round mark in its place while the drone's heading is not known (HeadingSign).
Engine::Object& AddDroneHeadingSymbol(Engine::Object& parent);
// The pilot's badge, with a field of view along the parent's z axis.
Engine::Object& AddPilotSymbol(Engine::Object& parent);
// A pin whose tip stands on the parent.
Engine::Object& AddPin(Engine::Object& parent);
// A text on a dark pill, `offset` from the parent as the viewer sees it.
Engine::Text& AddTag(Engine::Object& parent, std::string name, const Engine::Vec2& offset = {});
// The same as one object on a sign that is there already, `offset` from its centre: the pill and the text face, size
// and sort with the sign's own graphics, after them. Call before ShowThroughMap on the sign. The text's object holds
// the pill; its parent is the sign.
Engine::Text& AddTagToSign(Engine::Object& sign, std::string name, const Engine::Vec2& offset = {});
// A tag's pill behind a text that stands on none, on the text's object and fitted to it after each Set as a tag's is,
// its padding and corners as large to the text as a tag's are to its caption.
Engine::Shape& AddPillBehind(Engine::Text& text);
// A line of a few pixels' width at any distance.
Engine::LineRenderer& AddMapLine(Engine::Object& parent, std::string name, Engine::Color color);
// The thin line under a waypoint, and the number on its head.
Engine::LineRenderer& AddWaypointPole(Engine::Object& parent);
Engine::Text& AddWaypointNumber(Engine::Object& head);
// A panel above the parent and a ring around it, both hidden.
struct InfoParts {
  Engine::Object& panel;
  Engine::Text& text;
  Engine::Object& ring;
};
InfoParts AddInfoParts(Engine::Object& parent, float textWidth);
// The panel and the touch indicator, as children of the manager's object. `touched` must have a collider.
void AddInfoPanel(MarkerInfoManager& manager, Engine::Object& touched);
// Has every renderer on and below the object show through the map.
void ShowThroughMap(Engine::Object& object);

// Templates

// For MarkerPointerSwitcher::pointerPrefab. The arrow is the Image on the descendant "Arrow".
Engine::Template RimPointer(const MarkerStyle& style);
// For the location markers: a symbol, and its switcher and rim pointer. The drone has its lines to the ground too,
// drawn by the object's LineToGround if it has one.
Engine::Template DroneSymbol(MapSurface& map);
Engine::Template RemoteDroneSymbol(MapSurface& map);
Engine::Template HomeSymbol(MapSurface& map);
Engine::Template PilotSymbol(MapSurface& map);
// Where a mission's route is shown: on a map, the HUD gives way to the map itself; in the world, as in the EFPV and Sky
// views, the route may pass behind a corner of the HUD, which yields to it as to a drone's lines.
enum class RoutePlace { OnAMap, InTheWorld };
// Gives `marker`, which is on its own object already, a head, pole, number, icons and line.
void AddWaypointParts(MissionMarker& marker, RoutePlace place = RoutePlace::OnAMap);
// A template with a plain MissionMarker, and the three head materials.
void StyleWaypoints(MissionMarkerController& controller);
// A waypoint in the real surroundings, in a turning ring that grows more slowly than its distance.
void BuildWorldSizeWaypoint(Engine::Object& object);
// A pin that can be carried, with its rim pointer and information panel. Uses the object's
// WorldMarkerPointerSwitcher if it has one.
void BuildWorldMarker(Engine::Object& marker);
// A pin on a mast in the real surroundings, with its information panel.
void BuildWorldSizeMarker(Engine::Object& marker);

}  // namespace Corvendale::Maps
