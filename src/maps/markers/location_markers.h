#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "core/records/entities.h"
#include "core/tools/bounded_map.h"
#include "engine/render/renderers.h"
#include "maps/map_surface.h"

namespace Corvendale::Maps {

// Keeps a symbol at a location on a map, at one size whatever the zoom. The symbol shows from its first location on.
class MapLocationMarker : public Engine::Component {
 public:
  Engine::Ref<MapSurface> map;
  Engine::Template markerPrefab;
  // Both in the units of the map's frame.
  float spawnScale = 0.01F;
  float yOffset = 0.002F;

  virtual void OnLocationChange(const Location& location);
  // Empty before the start.
  const Engine::Ref<Engine::Object>& SpawnedMarker() const { return spawnedMarker; }

 protected:
  // Makes the symbol, inactive, and has it follow the map.
  void Start() override;
  // Takes the symbol along.
  void OnDestroyed() override;
  // Another object from the template, in the middle of the map and at `spawnScale`.
  Engine::Object& Spawn() const;
  virtual void UpdateLocation();
  virtual void UpdateMarkerSize();

  Location markerLocation;
  Engine::Ref<Engine::Object> spawnedMarker;
  Listeners listeners;
};

// The drone's home point.
class HomeLocationMarker : public MapLocationMarker {
 protected:
  void Start() override;
};

// The user, turned the way they look.
class PilotLocationMarker : public MapLocationMarker {
 protected:
  void Start() override;
  void LateUpdate() override;
};

// The drone, turned to its heading. The symbol's first child is the model, which rises one unit a metre, and which may
// have a HeadingSign to be told of each heading.
class DroneLocationMarker : public MapLocationMarker {
 protected:
  void Start() override;
};

// Draws whatever the ground sensors recognise. Anyone may send recognitions, so it follows at most kMaxSensors sensors
// and draws at most kMaxRecognitions things: beyond them, a new one pushes out the one heard of longest ago.
class SensorDataMarker : public Engine::Component {
 public:
  static constexpr std::size_t kMaxSensors = 10'000;
  static constexpr std::size_t kMaxRecognitions = 1'000;

  Engine::Ref<MapSurface> map;
  Engine::Ref<Engine::ClipVolume> clippingSphere;
  Engine::MeshPtr humanMarker;
  Engine::MeshPtr vehicleMarker;
  Engine::MeshPtr flyingVehicleMarker;
  Engine::Material vehicleMaterial;
  float spawnScale = 0.01F;
  float yOffset = 0.002F;

 private:
  struct Recognised {
    SensorRecognition latest;
    Engine::Ref<Engine::Object> object;
  };

  void Start() override;
  void WatchSensors();
  void OnSensorTelemetry(const SensorRecognition& recognition);
  Engine::Object& SpawnMarker(const SensorRecognition& recognition) const;
  void Place(const Recognised& thing) const;

  void WarnOfFirstPushOut();

  bool hasOriginLocation = false;
  bool warnedOfPushOut = false;
  BoundedMap<Uuid, Subscription> followedSensors{kMaxSensors};
  BoundedMap<std::uint64_t, Recognised, std::map> spawnedMarkers{kMaxRecognitions, [](Recognised& thing) {
                                                                   if (thing.object) thing.object->Destroy();
                                                                 }};
  Listeners listeners;
};

// Pins its object to a fixed place on a map.
class WorldLocationMarker : public Engine::Component {
 public:
  Engine::Ref<MapSurface> map;
  double markerLat = 0;
  double markerLong = 0;

 private:
  void Update() override { Owner().SetPosition(map->GeoToWorld({markerLat, markerLong}, true)); }
};

// Keeps objects hidden until the origin is known.
class MapInitObjectEnabler : public Engine::Component {
 public:
  std::vector<Engine::Ref<Engine::Object>> visibleAfterInitialize;

 private:
  void Start() override;
  void Show(bool shown);

  Listeners listeners;
};

}  // namespace Corvendale::Maps
