/*
 * Downloads one GeoJSON collection per component and shows it raw, as white-based lines on the map
 * or as log messages. Each Draw waits for its features and then passes outlines to the shared
 * AddLine, except for point announcements, which are only logged.
 */
#include "maps/airspace/test_drawers.h"

#include "core/logging/engine_log.h"
#include "engine/render/renderers.h"

namespace Corvendale::Maps {

namespace {
constexpr float kZoneLineWidth = 0.2F;
constexpr float kBorderLineWidth = 0.3F;
}  // namespace

void AviamapDrawer::AddLine(const std::string& name, float width, const Polygon& polygon) const {
  auto& line = Owner().AddChild(name).Add<Engine::LineRenderer>(width, Engine::kWhite);
  // The line gets the default world pose instead of following the map's, and the map's scale is
  // multiplied into the points below.
  line.Owner().SetWorldPose({});
  line.material = lineMaterial;
  // Holes are not drawn. The outline closes by itself, since its last position repeats the first.
  for (const Location& corner : polygon.ExteriorRing) {
    line.points.push_back(map->GeoToLocal(corner) * map->Owner().LocalScale());
  }
}

Task<> AviamapAirspace::Draw(std::string url) {
  const auto airspaces = co_await LoadFeatures<Airspace>(url);
  for (const Airspace& airspace : airspaces) AddLine(airspace.Properties.Name, kZoneLineWidth, airspace.Geometry);
}

Task<> AviamapAnnouncement::Draw(std::string url) {
  const auto announcements = co_await LoadFeatures<Announcement>(url);
  for (const Announcement& announcement : announcements) {
    EngineLog::Info(
        fmt::format("Announcement: {}, point = {}", announcement.Properties.Description, announcement.Geometry));
  }
}

Task<> AviamapAnnouncementArea::Draw(std::string url) {
  const auto areas = co_await LoadFeatures<AnnouncementArea>(url);
  for (const AnnouncementArea& area : areas) {
    EngineLog::Info("Announcement: " + area.Properties.Description);
    AddLine(area.Properties.Description, kZoneLineWidth, area.Geometry);
  }
}

Task<> AviamapFinland::Draw(std::string url) {
  const auto contours = co_await LoadFeatures<Contour>(url);
  // Only the first polygon of the first contour is drawn. With an empty collection or contour,
  // at() throws instead of reading past the end.
  AddLine("Finland", kBorderLineWidth, contours.at(0).Geometry.at(0));
}

}  // namespace Corvendale::Maps
