#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/filters/drone_filters.h"
#include "maps/behaviours.h"
#include "maps/visualisers/entity_info.h"
#include "maps/visualisers/visualisers.h"
#include "services/events/entity_events.h"

namespace Corvendale::Maps {

// The lines from a drone to its home and to the ground. A drone's visualiser drives the one on its object, if any.
class IDistancelineIndicator {
 public:
  virtual void Initialise(const Uuid& id, MapSurface& map) = 0;

  // Kept up on the front map only.
  bool IsDroneOnMap = false;
  bool IsHomeOnMap = false;

 protected:
  ~IDistancelineIndicator() = default;
};

// What both visualisers of a drone have: its height, its panel and its distance lines.
template <class Base>
class DroneEntityVisualiser : public Base {
 public:
  Engine::Ref<EntityInfoManager> infoManager;

  void Initialise(const Uuid& entityId, MapSurface& surface) override;

 protected:
  // Metres above the ground; a landed drone stands on it, whatever it reports.
  float Altitude() const { return isFlying ? static_cast<float>(altitudeInstant.Value) : 0; }
  IDistancelineIndicator* DistanceIndicator() const { return indicatorPart ? indicatorInstance : nullptr; }

  AltitudeAgl altitudeInstant;
  bool isFlying = false;

 private:
  IDistancelineIndicator* indicatorInstance = nullptr;
  Engine::Ref<Engine::Component> indicatorPart;  // the same thing, to tell whether it still exists
};

// A drone on the front map. The object stands on the ground; the marker above it has the drone's attitude.
class SmallMapDroneEntityVisualiser : public DroneEntityVisualiser<SmallMapEntityVisualiser> {
 public:
  Engine::Ref<HeadingSign> heading;  // optional; on the marker

  void Initialise(const Uuid& entityId, MapSurface& surface) override;

 private:
  void Update() override;
  void UpdateLocation() override;
  void CheckIfOnMap() override;

  Location homeLocation;
  KeptGeoPoint homePlace;
};

// A drone in the real surroundings. The object stands on the floor's level and the holder at the drone: where the
// filters expect it while they are on and have a value, else where it was last reported. The model shows for the
// focused drone, and for all in the demo.
class WorldSizeDroneEntityVisualiser : public DroneEntityVisualiser<WorldSizeEntityVisualiser> {
 public:
  // Makes the drone's indicator, which follows the given object, and gives the object that holds it.
  using IndicatorBuilder = std::function<Engine::Object&(const Uuid& id, Engine::Object& followed)>;

  Engine::Ref<Engine::Object> droneHolder;
  IndicatorBuilder buildIndicator;  // optional; used once the drone has a place
  float deltaTime = 0.1F;           // the filters' nominal step, seconds
  float futureDeltaTime = 0.4F;     // how far they look ahead, seconds

  void Initialise(const Uuid& entityId, MapSurface& surface) override;

 private:
  void Update() override;
  // A map that moves later in the frame, as one that settles on the terrain does, takes the holder along; its height
  // stays the floor's plus the drone's.
  void BeforeRender() override;
  void OnDestroyed() override;
  // The frame's step alone places it.
  void UpdateLocation() override {}
  void ToggleVisibility() override;

  void FollowTelemetry();
  void ResetLocationFilter();
  void SetErrorWeight(bool flying);
  void NextValueLocation();
  void NextValueAltitude();
  Engine::Vec3 ChosenPoint();

  PositionSource positionSource = PositionSource::Direct;
  std::optional<KalmanAlgo> algoLocation;
  std::optional<KalmanAlgoHeight> algoAltitude;
  // The first location that the filter was given. The world's origin would not do: it moves until take-off.
  LocationMercator filterOrigin;
  DroneLocation locationInstant;
  DroneVelocity velocityInstant;  // serves one step only
  Location predictedLocation;
  std::optional<float> predictedAltitude;
  KeptGeoPoint chosenPlace;

  float shownHeight = 0;       // the holder's height in the world when last placed
  float shownFloor = 0;        // and the object's, the floor's level then
  std::uint32_t placedOn = 0;  // the map's transform then
  // The chosen point before any smoothing, as the indicator does its own. Empty until the drone has a place.
  Engine::Ref<Engine::Object> aim;
  Engine::Ref<Engine::Object> indicator;
  bool isDroneFocused = false;
  bool isDemoMode = false;
};

}  // namespace Corvendale::Maps
