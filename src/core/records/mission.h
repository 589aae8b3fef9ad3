#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geo/location.h"
#include "core/records/record.h"
#include "core/records/uuid.h"

namespace Corvendale {

// Both are numbered as on the wire.
ORVANE_ENUM(MissionState, None, Error, Planning, ReadyToRun, Running, Paused, Finished);
ORVANE_ENUM(RunState, None, MovingToStart, Moving, Turning, ActionStart, ActionInProgress, ActionEnd,
            ReturnToFirstWaypoint);

// A vehicle's current mission and how far it has come.
struct Mission {
  Uuid MissionId;
  std::uint64_t Instant = 0;  // Unix milliseconds
  std::string Name;
  Uuid VehicleId;
  std::vector<LocationAlt> Waypoints;
  MissionState State = MissionState::None;
  Corvendale::RunState RunState = Corvendale::RunState::None;
  int NextTargetWaypoint = 0;  // as the vehicle numbers it
  bool NextTargetWaypointReached = false;

  ORVANE_RECORD(Mission, MissionId, Instant, Name, VehicleId, Waypoints, State, RunState, NextTargetWaypoint,
                NextTargetWaypointReached);
};

}  // namespace Corvendale
