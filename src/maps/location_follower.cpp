/*
 * Gathers locations from telemetry, events and the mission into one slot for each source, and
 * centres the map on the slot of the current source. Readings pass through UpdateSource, which
 * stores them and calls UpdateMapLocation only for the current source. SetDriver changes that
 * source and applies its stored location at once, without waiting for another reading.
 */
#include "maps/location_follower.h"

#include "core/records/telemetry_values.h"
#include "core/settings/user_data.h"
#include "services/events/calibration_events.h"
#include "services/events/drone_events.h"
#include "telemetry/providers/mission_provider.h"

namespace Corvendale::Maps {

// Takes the middle between the extremes, not the mean: latitudes 60.0, 60.1 and 60.4 give 60.2.
// Many waypoints close together therefore do not pull the centre towards them.
Location MissionCentreLocation(std::span<const LocationAlt> waypoints) {
  if (waypoints.empty()) return {};
  const auto middle = [waypoints](double Location::*coordinate) {
    const auto of = [coordinate](const LocationAlt& waypoint) { return waypoint.Location.*coordinate; };
    const auto [lowest, highest] = std::ranges::minmax(waypoints, {}, of);
    return (of(lowest) + of(highest)) / 2;
  };
  return {middle(&Location::Latitude), middle(&Location::Longitude)};
}

template <class Reading>
void LocationFollower::FollowTelemetry(LocationSource source, bool focusedOnly) {
  listeners.OnTelemetry<Reading>([this, source, focusedOnly](const Reading& reading) {
    // The overload with an id filters by focus; the other accepts a reading from whichever entity
    // sent it.
    focusedOnly ? UpdateSource(reading.Value, source, reading.EntityId) : UpdateSource(reading.Value, source);
  });
}

void LocationFollower::Follow(SourceChoice followsChoice) {
  using enum LocationSource;
  // Read once, so a later change of the setting does not alter the subscriptions made here.
  const bool byFocus = UserDataFile::Load().ExperimentalNewMarkerSystemUsed;
  if (byFocus || followsChoice == SourceChoice::Always) {
    listeners.OnEvent<MapLocationSourceEvent>([this](const MapLocationSourceEvent& event) { SetDriver(event.Source); });
  }
  listeners.OnEvent<DroneFocusEvent>([this](const DroneFocusEvent& event) { focusedDroneId = event.Id; });
  listeners.OnEvent<PilotFocusEvent>([this](const PilotFocusEvent& event) { focusedPilotId = event.Id; });
  listeners.OnEvent<OriginLocationEvent>(
      [this](const OriginLocationEvent& event) { UpdateSource(event.Origin, WorldOrigin); });
  FollowTelemetry<DroneLocation>(Drone, byFocus);
  FollowTelemetry<HomeLocation>(Home, byFocus);
  if (byFocus) {
    FollowTelemetry<RcLocation>(Pilot, true);
  } else {
    listeners.OnEvent<UserLocationEvent>(
        [this](const UserLocationEvent& event) { UpdateSource(event.Location, Pilot); });
    listeners.OnEvent<CustomLocationEvent>(
        [this](const CustomLocationEvent& event) { UpdateSource(event.Location, UserInteraction); });
  }
  listeners += Services::Get<Telemetry::IMissionProvider>().OnMission([this](const Corvendale::Mission& mission) {
    const bool exists = mission.State != MissionState::None;
    // A mission that is gone clears its slot. The map stays where it is, since UpdateMapLocation
    // ignores an empty location.
    UpdateSource(exists ? MissionCentreLocation(mission.Waypoints) : Location(), LocationSource::Mission);
  });
}

void LocationFollower::SetDriver(LocationSource source) {
  currentSource = source;
  UpdateMapLocation(From(source));
}

Location LocationFollower::From(LocationSource source) const {
  // The map's own centre is at no distance from itself, so changing to UserInteraction leaves the
  // map still.
  if (source == LocationSource::UserInteraction) return map->Centre();
  return source == LocationSource::None ? Location() : locations.at(static_cast<std::size_t>(source));
}

void LocationFollower::UpdateSource(const Location& location, LocationSource source) {
  // Stored for sources that are not followed too, so that SetDriver has a place to go to.
  locations.at(static_cast<std::size_t>(source)) = location;
  if (source == currentSource) UpdateMapLocation(location);
}

void LocationFollower::UpdateSource(const Location& location, LocationSource source, const Uuid& id) {
  // A rejected reading is not stored either. After a change of focus the slot keeps its old
  // location until the newly focused entity reports.
  if ((source == LocationSource::Drone || source == LocationSource::Home) && id != focusedDroneId) return;
  if (source == LocationSource::Pilot && id != focusedPilotId) return;
  UpdateSource(location, source);
}

void LocationFollower::UpdateMapLocation(const Location& location) {
  if (!location.HasValue() || !IsMapReady()) return;
  // Small changes are ignored so that jitter does not move the map: the default of 1e-5 degrees is
  // about 1.1 metres of latitude. Written as a negated comparison, it also rejects a distance that
  // is not a number.
  if (!(static_cast<float>(location.ValueDistance(map->Centre())) > mapMoveThresholdDeg)) return;
  map->SetCentre(location);
  OnMapMoved();
}

}  // namespace Corvendale::Maps
