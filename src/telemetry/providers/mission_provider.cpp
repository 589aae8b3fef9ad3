#include "telemetry/providers/mission_provider.h"

#include "proto/envelope.pb.h"
#include "telemetry/telemetry_source.h"

namespace Corvendale::Telemetry {
namespace {

const Logger kLog("MissionProvider");

Mission ToMission(const Wire::Mission& message) {
  return {.MissionId = {message.id_hi(), message.id_lo()},
          .Instant = message.timestamp(),
          .Name = message.name(),
          .VehicleId = {message.vehicle_id_hi(), message.vehicle_id_lo()},
          .State = EnumOrDefault<MissionState>(message.state()),
          .RunState = EnumOrDefault<RunState>(message.run_state()),
          .NextTargetWaypoint = message.next_target(),
          .NextTargetWaypointReached = message.next_target_reached()};
}

std::vector<LocationAlt> ToLocationAlt(const Wire::Points& part) {
  std::vector<LocationAlt> waypoints;
  for (const auto& point : part.points()) {
    waypoints.push_back({{point.latitude(), point.longitude()}, point.altitudeagl(), AltitudeMode::AboveGroundLevel});
  }
  return waypoints;
}

}  // namespace

MissionProvider::MissionProvider(ITelemetrySource& hub) {
  kLog.Info("Creating ...");
  envelopes = hub.OnData.Subscribe([this](const DataEnvelope& envelope) { OnData(envelope); });
}

Subscription MissionProvider::OnMission(Callback callback) {
  if (!callback) return {};
  // Shared, because a copy for the replay would have captures of its own.
  const auto shared = std::make_shared<Callback>(std::move(callback));
  Subscription subscription = announced.Subscribe([shared](const Mission& mission) { (*shared)(mission); });
  if (const auto current = currentMission) (*shared)(*current);
  return subscription;
}

void MissionProvider::SetCurrentMission(Mission mission) {
  // Kept here too, in case a subscriber sets another.
  const auto current = currentMission = std::make_shared<const Mission>(std::move(mission));
  announced.Send(*current);
}

void MissionProvider::OnData(const DataEnvelope& envelope) {
  if (envelope.has_mission()) {
    nextMission = ToMission(envelope.mission());
    Assemble();
  } else if (envelope.has_mission_points()) {
    CollectPoints(envelope);
    Assemble();
  }
}

void MissionProvider::CollectPoints(const DataEnvelope& envelope) {
  const Wire::Points& part = envelope.mission_points();
  // The MAVLink sources give every list the points_id 0, so that alone does not tell two lists apart.
  const Uuid missionId{part.mission_id_hi(), part.mission_id_lo()};
  if (!nextPoints || nextPoints->pointsId != part.points_id() || nextPoints->missionId != missionId) {
    nextPoints = WaypointSet{.pointsId = part.points_id(), .missionId = missionId, .partCount = part.partcount()};
  }
  WaypointSet& set = *nextPoints;
  std::vector<LocationAlt>& held = set.parts[part.partindex()];
  set.waypoints = set.waypoints - held.size() + part.points_size();
  if (set.partCount > kMaxParts || std::ssize(set.parts) > kMaxParts || set.waypoints > kMaxWaypoints) {
    if (!std::exchange(warnedOfLongList, true)) {
      kLog.Warning("Waypoint lists of more than {} parts or {} waypoints are dropped", kMaxParts, kMaxWaypoints);
    }
    nextPoints.reset();
    return;
  }
  held = ToLocationAlt(part);
}

void MissionProvider::Assemble() {
  if (!nextMission || !nextPoints) return kLog.Debug("No mission or points yet");
  if (nextPoints->partCount != std::ssize(nextPoints->parts)) return kLog.Debug("Not all point parts have arrived");
  if (nextPoints->missionId != nextMission->MissionId)
    return kLog.Debug("Points and mission have different mission id");
  Mission mission = *nextMission;
  for (const auto& [index, waypoints] : nextPoints->parts) {
    mission.Waypoints.insert(mission.Waypoints.end(), waypoints.begin(), waypoints.end());
  }
  SetCurrentMission(std::move(mission));
}

}  // namespace Corvendale::Telemetry
