#pragma once

#include "core/records/telemetry_values.h"
#include "engine/render/renderers.h"
#include "maps/visualisers/drone_visualisers.h"
#include "services/events/application_events.h"
#include "traffic/distance/distance_text.h"

namespace Corvendale::Traffic {

// A drone's distance from its home on one map: a line along the ground from home to the point under the drone, one
// up to the drone, a ring on the ground and the distance. The drone's visualiser initialises it and says which ends
// are on the map.
class DistancelineIndicatorInstance : public Engine::Component, public Maps::IDistancelineIndicator {
 public:
  Engine::Ref<Engine::Object> drone;
  Engine::Ref<Engine::Object> groundRing;
  Engine::Template lineTemplate;  // gives the object a LineRenderer
  Engine::Ref<Engine::Object> distanceTextParent;
  Engine::Ref<DroneDistanceTextEventReceiver> distanceText;

  void Initialise(const Uuid& drone, Maps::MapSurface& surface) override;

  const Uuid& Id() const { return id; }

 protected:
  virtual void OnHomeLocation(const HomeLocation& /*home*/) {}
  virtual void CreateLineRenderers() {}
  virtual void SetVisibility(bool /*visible*/) {}

  Engine::LineRenderer& CreateLine(std::string name, const Engine::Template& look);
  bool IsOwn(const Uuid& entity) const { return entity == id; }

  Uuid id;
  Engine::Vec3 homePos{};
  Engine::Vec3 floorPos{};
  Engine::Vec3 dronePos{};
  Location homeLocation;
  Location droneLocation;
  Engine::Vec3 floorOffset{};
  bool hasMapInitialised = false;
  Engine::Ref<Maps::MapSurface> map;
  Engine::Ref<Engine::LineRenderer> horizontalLine;
  Engine::Ref<Engine::LineRenderer> verticalLine;
  Listeners listeners;
};

// On the world-size map, from home to the drone in the real surroundings, with a line down to the terrain where it
// lies below home's level. Publishes the distance every 0.5 s, from 7 m on.
class WorldsizeDistanceIndicatorInstance : public DistancelineIndicatorInstance {
 public:
  static constexpr float kShortestShownMetres = 7;

  // The looks of the line up to the drone and of the one down to the terrain; `lineTemplate` if unset.
  Engine::Template verticalLineTemplate;
  Engine::Template undergroundLineTemplate;

  void Initialise(const Uuid& drone, Maps::MapSurface& surface) override;

 private:
  void OnHomeLocation(const HomeLocation& home) override;
  void CreateLineRenderers() override;
  void SetVisibility(bool visible) override;
  void Update() override;
  Task<> DistanceRoutine();

  Engine::Ref<Engine::LineRenderer> undergroundLine;
  float prevDist = -1;      // the last distance sent
  bool isMeasured = false;  // home and the drone were placed on the map in the last frame
  ApplicationStates appState = ApplicationStates::None;
};

// On the front map, cut at its rim. The drone's end shows only while the drone is on the map; `drone` is its symbol,
// which stands at its height as the map shows it. Drones that stand close together on the map would have their
// distances drawn over one another: a drone's distance shows only where it leaves clear those of the drones that came
// in before it, and shows again once it is clear of them by a margin.
class FrontDistanceIndicatorInstance : public DistancelineIndicatorInstance {
 public:
  bool isVisible = false;

  void Initialise(const Uuid& drone, Maps::MapSurface& surface) override;

 private:
  friend class FrontDistances;

  void OnCreated() override;
  void OnDestroyed() override;
  void OnHomeLocation(const HomeLocation& home) override;
  void CreateLineRenderers() override;
  void SetVisibility(bool visible) override;
  void BeforeRender() override;

  bool distanceWanted = false;  // the drone is on the map, so its distance would show
  bool distanceHidden = false;
  // The distance's pill about its holder, as last seen while it showed, times the holder's depth before the eye: what a
  // hidden one would cover, as near or far as it then stands.
  std::optional<Ui::SeenRect> distanceAround;
};

}  // namespace Corvendale::Traffic
