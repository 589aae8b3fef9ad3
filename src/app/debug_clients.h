#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/records/mission.h"
#include "engine/scene/component.h"
#include "services/listeners.h"

// Components that a developer adds to the scene to read their fields in a debugger. The shipped scene has none.

namespace Corvendale::App {

// Mirrors the current mission.
class MissionClient : public Engine::Component {
 public:
  std::string missionName;
  std::string missionState;
  std::string runState;
  int nextTargetWaypoint = 0;
  bool nextTargetWaypointReached = false;
  int waypointCount = 0;
  // A mission without waypoints leaves these as they were.
  double firstWaypointLat = 0;
  double firstWaypointLon = 0;
  double firstWaypointAlt = 0;

 private:
  void Start() override;
  void UpdateFields(const Mission& mission);

  Listeners listeners;
};

// A vehicle as TelemetryClient lists it.
struct EditorVehicle {
  Uuid id;
  std::string name;
};

// A place for vehicle telemetry. It subscribes to nothing and hides its object.
class TelemetryClient : public Engine::Component {
 public:
  std::vector<EditorVehicle> vehicles;
  std::unordered_map<Uuid, EditorVehicle> vehiclesMap;

 private:
  void Start() override;
};

// Marks an object for log upload tools; it has no behaviour.
class LogUploadClient : public Engine::Component {};

}  // namespace Corvendale::App
