/*
 * Copies each mission that the provider reports into plain public fields, through a subscription
 * made when the component starts; the telemetry component only deactivates its owner.
 */
#include "app/debug_clients.h"

#include "engine/scene/object.h"
#include "telemetry/providers/mission_provider.h"

namespace Corvendale::App {

void MissionClient::Start() {
  auto& missions = Services::Get<Telemetry::IMissionProvider>();
  listeners += missions.OnMission([this](const Mission& mission) { UpdateFields(mission); });
}

void MissionClient::UpdateFields(const Mission& mission) {
  missionName = mission.Name;
  missionState = ToString(mission.State);
  runState = ToString(mission.RunState);
  nextTargetWaypoint = mission.NextTargetWaypoint;
  nextTargetWaypointReached = mission.NextTargetWaypointReached;
  waypointCount = static_cast<int>(mission.Waypoints.size());
  // Calling front() on an empty vector is undefined behaviour, so the copy ends here, with
  // waypointCount already set to 0.
  if (mission.Waypoints.empty()) return;

  const LocationAlt& first = mission.Waypoints.front();
  firstWaypointLat = first.Location.Latitude;
  firstWaypointLon = first.Location.Longitude;
  firstWaypointAlt = first.Altitude;
}

void TelemetryClient::Start() { Owner().SetActive(false); }

}  // namespace Corvendale::App
