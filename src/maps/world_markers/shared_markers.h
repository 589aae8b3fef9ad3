#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/wire/schemas.h"
#include "engine/scene/component.h"
#include "services/events/marker_events.h"
#include "services/listeners.h"

namespace Corvendale::Maps {

// The link between the maps and the backend. It sends each world marker once when it is placed and once when it is
// removed, and announces on the bus the markers and drones that anybody has reported since a day before its start.
class SharedMarkersManager : public Engine::Component {
 private:
  void Start() override;

  void OnCommand(const WorldMarkerControlEvent& command);
  void PlaceWorldMarker(const Guid& id, const Location& location, bool fromAPI);
  void DestroyMarker(const Guid& id, bool sendToAPI);
  void DestroyMarkers();
  Task<> SendMarkerData(Location location, Guid id, bool isDeleted);

  Task<> WatchValues();
  Task<> WatchOnce(std::string accessToken, std::uint64_t sinceMilliseconds);
  void OnWatchedValue(const Wire::EntityValues& values);

  bool mapInitialised = false;
  std::vector<Guid> markerCollection;  // placed here or elsewhere
  std::set<Uuid> watchedEntities;
  Listeners listeners;
};

}  // namespace Corvendale::Maps
