#pragma once

#include <optional>
#include <vector>

#include "engine/render/render_node.h"
#include "mapkit/flat/tile_map.h"
#include "maps/airspace/zone_drawers.h"
#include "services/listeners.h"

namespace Corvendale::Maps {

// Draws the loaded zones on one map, once its tiles are there, and keeps them in their places as the map moves.
class FlightZoneMarker : public Engine::Component {
 public:
  Engine::Ref<MapKit::TileMap> map;
  bool topographic = false;
  // The first that lists a zone's class draws it; a class that none lists is not drawn.
  std::vector<AirspaceSetup> zoneSettings;

 private:
  struct Zone {
    std::shared_ptr<const IAirspace> airspace;
    AirspaceClass type;
    Engine::Ref<Engine::Object> root;  // empty until it is drawn
    Location anchor;
  };

  void OnCreated() override;
  void LateUpdate() override;
  void Build(Zone& zone);
  void Place(const Zone& zone) const;
  void RemoveDrawings();

  std::vector<Zone> zones;
  bool initialized = false;
  Listeners listeners;
};

// Shows one drawing of a zone only with the size of map that it is meant for.
class FlightZoneStateController : public Engine::Component {
 public:
  explicit FlightZoneStateController(MapTarget target) : target(target) {}

 private:
  void OnCreated() override;
  void VisibilityToggle(bool isBigMapMode) const;

  MapTarget target;
  Listeners listeners;
};

// Tells a zone's shader where the drone is ("_ObjectPosition") and whether the zones are to pulse ("_TriggerTime").
class FlightZoneReactive : public Engine::Component {
 public:
  explicit FlightZoneReactive(Engine::Renderer& renderer) : renderer(renderer) {}

 private:
  void Start() override;
  void OnEnabled() override { StartRoutine(FollowDrone()); }
  void OnDisabled() override;
  Task<> FollowDrone();

  Engine::Ref<Engine::Renderer> renderer;
  Listeners listeners;
};

}  // namespace Corvendale::Maps
