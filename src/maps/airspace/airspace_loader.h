#pragma once

#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "maps/airspace/geo_json.h"
#include "services/events/airspace_events.h"
#include "services/listeners.h"

namespace Corvendale::Maps {

// On request, downloads airspaces and announcements and publishes those near the world's origin.
class AirspaceLoader : public Engine::Component {
 public:
  // Ground metres from the origin. An airspace needs a corner within the second and an edge within the first.
  double filterRadius = 5'000;
  double preFilterRadius = 300'000;
  std::vector<std::string> airspaceUrls;
  std::string announcementUrl;  // none are loaded without it
  // The types that are also kept, however far their edges, if the origin lies inside. Empty means all.
  std::vector<AirspaceClass> restrictedAirspaceClasses;

 private:
  void Start() override;

  Task<> LoadFlightZones();
  // Both give true if a download failed.
  Task<bool> LoadAirspaces();
  Task<bool> LoadAnnouncements();
  bool IsNear(const Airspace& airspace) const;
  bool IsRestricted(const std::string& type) const;

  LocationMercator origin;  // until there is one its scale is 0, and everything is near
  Listeners listeners;
  TaskScope loading;
};

}  // namespace Corvendale::Maps
