/*
 * Draws a mission on the front map as waypoint markers joined by route lines. A change of
 * waypoints rebuilds the markers and lines, and BeforeRender places them again for each frame in
 * which the mission is shown. The route runs through the markers' heads, at the waypoints'
 * heights.
 */
#include "maps/visualisers/mission_visualiser.h"

#include "maps/markers/line_to_ground.h"
#include "telemetry/providers/mission_provider.h"

namespace Corvendale::Maps {

using namespace Engine;

void MissionWaypointVisual::Place(MapSurface& map, const Location& location, const Vec3& rise) {
  if (!ground) ground.emplace(map);
  const Vec3 foot = ground->At(location);
  Owner().SetPosition(foot);
  // The head is set after its object has moved, so its final place does not depend on that move.
  head->SetPosition(foot + rise);
  ShowSegment(*pole, Segment{foot, foot + rise});
}

void MissionWaypointLineredererManager::CreateLineRenderers(std::size_t waypointCount) {
  for (const auto& line : std::exchange(lineRenderers, {})) line->Owner().Destroy();
  // Four waypoints need three lines. Starting at 1 also makes none for zero or one waypoint,
  // without subtracting from an unsigned count.
  for (std::size_t end = 1; end < waypointCount; ++end) {
    lineRenderers.emplace_back(Instantiate(Owner(), "Route line", lineTemplate).GetInChildren<LineRenderer>());
  }
  SetLineVisibility(false);
}

void MissionWaypointLineredererManager::UpdateLines(const MapSurface& map, std::span<const Vec3> route) {
  for (std::size_t i = 0; i < lineRenderers.size(); ++i) {
    // The route must have one point more than there are lines; UpdateMission sizes both from the
    // same waypoints.
    ShowSegment(*lineRenderers[i], map.Clip({route[i], route[i + 1]}));
  }
}

void MissionWaypointLineredererManager::SetLineVisibility(bool visible) {
  for (const auto& line : lineRenderers) line->SetEnabled(visible);
}

void SmallMapMissionVisualiser::Initialise(const Uuid& missionId, MapSurface& surface, const Mission& mission) {
  infoManager->Initialise(missionId, mission.VehicleId);
  Initialise(missionId, surface);
  OnMissionChange(mission);
  listeners += Services::Get<Telemetry::IMissionProvider>().OnMission([this](const Mission& announced) {
    if (announced.MissionId == id) OnMissionChange(announced);
  });
  OnVisibility(listeners, UIComponentVisibilityTarget::MissionWaypoints, [this](bool on) {
    areWaypointsActive = on;
    ToggleVisibility();
  });
}

// A mission is announced again with every step of its progress.
void SmallMapMissionVisualiser::OnMissionChange(const Mission& mission) {
  // Progress alone leaves the waypoints equal, so the markers are not destroyed and rebuilt for
  // it.
  if (mission.Waypoints == points || IsDestroyed()) return;
  points = mission.Waypoints;
  UpdateMission();
  OnLocationChange(points.empty() ? Location() : points.front().Location);
}

void SmallMapMissionVisualiser::UpdateMission() {
  for (const auto& waypoint : std::exchange(waypoints, {})) waypoint->Owner().Destroy();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const bool isMiddle = i > 0 && i + 1 < points.size();
    // A single waypoint takes the start marker. With four, the middle ones are numbered 1 and 2.
    Object& object = Instantiate(Owner(), "Waypoint", isMiddle ? markerMiddle : i == 0 ? markerStart : markerEnd);
    // Hidden until BeforeRender has given it a place.
    object.SetActive(false);
    waypoints.emplace_back(object.Get<MissionWaypointVisual>());
    if (isMiddle) waypoints.back()->SetWaypointIndicator(static_cast<int>(i));
  }
  route.resize(points.size());
  lineManager->CreateLineRenderers(points.size());
}

void SmallMapMissionVisualiser::BeforeRender() {
  if (!IsShown()) return;
  for (std::size_t i = 0; i < points.size(); ++i) {
    MissionWaypointVisual& waypoint = *waypoints[i];
    waypoint.Place(*map, points[i].Location, MetreUp() * static_cast<float>(points[i].Altitude));
    // The foot decides whether a waypoint is on the map, whatever its height.
    waypoint.Owner().SetActive(areWaypointsActive && map->Contains(waypoint.Owner().Position()));
    route[i] = waypoint.head->Position();
  }
  marker->SetPosition(route.front());
  // The lines come after the loop, as each needs the new places of both its ends.
  lineManager->UpdateLines(*map, route);
}

void SmallMapMissionVisualiser::ToggleVisibility() {
  const bool showsStart = IsShown() && isOnMap && areWaypointsActive;
  marker->SetActive(showsStart);
  infoManager->SetIsOnMap(showsStart);
  // While the mission is shown, BeforeRender switches the waypoints. Otherwise it returns early,
  // so they have to be hidden here.
  if (IsShown()) return;
  for (const auto& waypoint : waypoints) waypoint->Owner().SetActive(false);
  lineManager->SetLineVisibility(false);
}

}  // namespace Corvendale::Maps
