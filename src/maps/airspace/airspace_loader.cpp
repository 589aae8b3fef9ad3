/*
 * Answers a request for airspaces by downloading them, then the announcements, and sending each
 * one near the origin as an event of its own. The origin comes from the latest origin event, and
 * distances are measured on a plane around it, where it is the point (0, 0). A run that reaches
 * its end closes with an event that tells whether a download failed.
 */
#include "maps/airspace/airspace_loader.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "core/logging/logger.h"
#include "core/net/url.h"
#include "maps/airspace/planar.h"
#include "maps/airspace/zone_drawers.h"
#include "services/events/calibration_events.h"

namespace Corvendale::Maps {

namespace {

const Logger kLog("AirspaceLoader");

// In ground metres from the origin.
PlanarPoint FromOrigin(const Location& location, const LocationMercator& origin) {
  // Mercator stretches distances, which the origin's scale undoes: with a scale of 0.5, an offset
  // of 2000 projected metres is 1000 on the ground.
  const LocationMercator projected = location.ToMercator();
  return PlanarPoint(projected.Easting - origin.Easting, projected.Northing - origin.Northing) * origin.Scale;
}

// By its exact name, or its number.
std::optional<AirspaceClass> ClassNamed(std::string_view text) {
  for (const AirspaceClass type : EnumValues<AirspaceClass>()) {
    if (text == EnumName(type) || text == std::to_string(static_cast<int>(type))) return type;
  }
  return std::nullopt;
}

void SendAirspace(Airspace airspace) {
  // The class property goes before the type whenever it is present. If it names no known class,
  // the type is not tried instead and the airspace is not sent. The class must be found before the
  // airspace is moved away.
  const auto type = ClassNamed(airspace.Properties.AirspaceClass.value_or(airspace.Properties.Type));
  if (type) Services::Send(AirspaceLoadedEvent(std::make_shared<PolygonZone>(std::move(airspace)), *type));
}

void LogFailedDownload(std::string_view data, const std::string& url, const std::exception& failure) {
  kLog.Error("Loading {} data from {} failed.", data, MaskUrlSecrets(url));
  kLog.Error("{}", failure.what());
}

}  // namespace

void AirspaceLoader::Start() {
  listeners.OnEvent<OriginLocationEvent>(
      [this](const OriginLocationEvent& event) { origin = event.Origin.ToMercator(); });
  listeners.OnEvent<AirspacesRequestedEvent>([this] { loading.Restart(LoadFlightZones()); });
}

Task<> AirspaceLoader::LoadFlightZones() {
  bool failed = co_await LoadAirspaces();
  // One failed airspace address is enough to skip the announcements. Having no announcement
  // address is not a failure.
  if (!failed && !announcementUrl.empty()) failed = co_await LoadAnnouncements();
  Services::Send(AirspaceLoadingFinishedEvent(failed));
}

Task<bool> AirspaceLoader::LoadAirspaces() {
  bool failed = false;
  std::vector<Airspace> airspaces;
  for (const std::string& url : airspaceUrls) {
    // A failure costs only the features of its own address; the other addresses are still tried
    // and their airspaces sent.
    try {
      auto loaded = co_await LoadFeatures<Airspace>(url);
      std::ranges::move(loaded, std::back_inserter(airspaces));
    } catch (const std::exception& failure) {
      LogFailedDownload("airspace", url, failure);
      failed = true;
    }
  }
  for (Airspace& airspace : airspaces) {
    // An airspace that does not say whether it is active is left out too, since an empty optional
    // never equals true.
    if (airspace.Properties.Active == true && IsNear(airspace)) SendAirspace(std::move(airspace));
  }
  co_return failed;
}

Task<bool> AirspaceLoader::LoadAnnouncements() {
  try {
    auto announcements = co_await LoadFeatures<Announcement>(announcementUrl);
    for (Announcement& announcement : announcements) {
      if (glm::length(FromOrigin(announcement.Geometry, origin)) >= filterRadius) continue;
      Services::Send(AirspaceLoadedEvent(std::make_shared<AnnouncementZone>(std::move(announcement)),
                                         AirspaceClass::Announcement));
    }
  } catch (const std::exception& failure) {
    LogFailedDownload("airspace announcement", announcementUrl, failure);
    co_return true;
  }
  co_return false;
}

// Works in two steps, with the cheap test of the corners first. With the default radii, an
// airspace whose corners are 20 km away is kept if one of its edges passes 3 km from the origin.
// An empty outline has no near corner and ends at the first test, which matters because the search
// for the closest point needs at least one corner.
bool AirspaceLoader::IsNear(const Airspace& airspace) const {
  std::vector<PlanarPoint> outline;
  outline.reserve(airspace.Geometry.ExteriorRing.size());
  for (const Location& corner : airspace.Geometry.ExteriorRing) outline.push_back(FromOrigin(corner, origin));
  if (std::ranges::none_of(outline,
                           [this](const PlanarPoint& corner) { return glm::length(corner) < preFilterRadius; })) {
    return false;
  }
  // In the middle of a large zone every edge can be beyond the radius, so the distance alone would
  // lose it.
  if (IsRestricted(airspace.Properties.Type) && IsPointInPolygon({0, 0}, outline)) return true;
  return glm::length(GetClosestPointOnOutline({0, 0}, outline)) < filterRadius;
}

// A type that names no known class is not restricted, even when the list is empty.
bool AirspaceLoader::IsRestricted(const std::string& type) const {
  const auto named = ClassNamed(type);
  return named && (restrictedAirspaceClasses.empty() || std::ranges::count(restrictedAirspaceClasses, *named) > 0);
}

}  // namespace Corvendale::Maps
