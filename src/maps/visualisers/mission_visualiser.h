#pragma once

#include <span>
#include <vector>

#include "core/records/mission.h"
#include "engine/render/renderers.h"
#include "maps/visualisers/entity_info.h"
#include "maps/visualisers/visualisers.h"

namespace Corvendale::Maps {

// One waypoint's marker. It stands on the ground, and a pole carries its head up to the route.
class MissionWaypointVisual : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> head;
  Engine::Ref<Engine::LineRenderer> pole;
  Engine::Ref<Engine::Text> numberIndicator;  // only between start and end

  void SetWaypointIndicator(int number) { numberIndicator->Set(std::to_string(number)); }
  // `rise` leads from the ground to the head, in world space.
  void Place(MapSurface& map, const Location& location, const Engine::Vec3& rise);

 private:
  std::optional<GroundPoint> ground;
};

// The lines between a mission's consecutive waypoints, each cut where it leaves the visible map.
class MissionWaypointLineredererManager : public Engine::Component {
 public:
  Engine::Template lineTemplate;  // adds a LineRenderer

  // In place of those there were.
  void CreateLineRenderers(std::size_t waypointCount);
  // `route` has the waypoints in world space.
  void UpdateLines(const MapSurface& map, std::span<const Engine::Vec3> route);
  void SetLineVisibility(bool visible);

 private:
  std::vector<Engine::Ref<Engine::LineRenderer>> lineRenderers;
};

// A mission on the front map. The object stands at the first waypoint, with the panel; its marker is only what the
// user looks at to open that.
class SmallMapMissionVisualiser : public SmallMapEntityVisualiser {
 public:
  // Each adds a MissionWaypointVisual.
  Engine::Template markerStart;
  Engine::Template markerMiddle;
  Engine::Template markerEnd;
  Engine::Ref<MissionWaypointLineredererManager> lineManager;
  Engine::Ref<EntityInfoManager> infoManager;

  using SmallMapEntityVisualiser::Initialise;
  void Initialise(const Uuid& missionId, MapSurface& surface, const Mission& mission);

 private:
  // The lines are in world space and the map moves with the belt, so this is done in every frame, and last.
  void BeforeRender() override;
  void ToggleVisibility() override;

  void OnMissionChange(const Mission& mission);
  void UpdateMission();

  std::vector<LocationAlt> points;
  std::vector<Engine::Ref<MissionWaypointVisual>> waypoints;  // one for each point
  std::vector<Engine::Vec3> route;                            // and its head, in world space
  bool areWaypointsActive = false;
};

}  // namespace Corvendale::Maps
