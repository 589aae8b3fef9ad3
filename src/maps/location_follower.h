#pragma once

#include <array>
#include <span>

#include "core/records/uuid.h"
#include "maps/map_surface.h"

namespace Corvendale::Maps {

// The middle of the waypoints' bounding box; empty if there are none.
Location MissionCentreLocation(std::span<const LocationAlt> waypoints);

// The base of every map's driver: keeps the latest place of each source, and the map centred on the chosen one.
class LocationFollower : public Engine::Component {
 public:
  Engine::Ref<MapSurface> map;
  float mapMoveThresholdDeg = 1e-5F;

  void SetDriver(LocationSource source);
  // For UserInteraction this is the map's present centre.
  Location From(LocationSource source) const;
  void UpdateSource(const Location& location, LocationSource source);
  // Ignores a drone, home or pilot that does not have the focus.
  void UpdateSource(const Location& location, LocationSource source, const Uuid& id);
  // Moves the map if it is ready and the place is further off than the threshold.
  void UpdateMapLocation(const Location& location);

 protected:
  enum class SourceChoice { Always, WithNewMarkerSystem };

  // Subscribes to all sources, by the marker system that the user's settings name.
  void Follow(SourceChoice followsChoice = SourceChoice::Always);
  LocationSource CurrentSource() const { return currentSource; }

  Listeners listeners;

 private:
  virtual bool IsMapReady() const { return true; }
  virtual void OnMapMoved() {}

  template <class Reading>
  void FollowTelemetry(LocationSource source, bool focusedOnly);

  LocationSource currentSource = LocationSource::WorldOrigin;
  Uuid focusedDroneId;
  Uuid focusedPilotId;
  std::array<Location, static_cast<std::size_t>(LocationSource::Mission) + 1> locations;  // by source
};

// For a button that chooses what the maps follow.
class SetMapDriver : public Engine::Component {
 public:
  LocationSource source{};

  void SetLocationSource() const { Services::Send(MapLocationSourceEvent(source)); }
};

}  // namespace Corvendale::Maps
