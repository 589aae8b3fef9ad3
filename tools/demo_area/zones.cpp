/*
 * Turns two built-in tables, one of airspaces and one of announcements, into two GeoJSON files.
 * Collection chooses the Feature overload by the element type, and both overloads convert town
 * metres to degrees through ToChart. A single job writes both files.
 */
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "mapkit/demo_area.h"
#include "tools/demo_area/writers.h"

namespace Corvendale::Town {
namespace {

// The texts go into the JSON without escaping, so they must hold no quotes, backslashes or control
// characters.
struct Airspace {
  std::string_view name, kind;
  int lowerMetres, upperMetres;
  bool active;
  std::vector<Point> outline;
};

struct Announcement {
  std::string_view description;
  Point centre;
  int radiusMetres, heightMetres;
};

// The corners lie on the circle and run anticlockwise from the east, so the sides cut slightly
// inside it: by about 2.6 m for a radius of 300 m.
std::vector<Point> Circle(Point centre, float radius) {
  constexpr int kCorners = 24;
  std::vector<Point> outline;
  for (int i = 0; i < kCorners; ++i) {
    const float angle = 2 * std::numbers::pi_v<float> * i / kCorners;
    outline.push_back(centre + radius * Point(std::cos(angle), std::sin(angle)));
  }
  return outline;
}

// Outlines run anticlockwise, as GeoJSON asks of outer rings, and do not repeat the first corner
// at the end.
const std::array kAirspaces{
    Airspace{"Town Hall", "Prohibited", 0, 150, true, {{130, -120}, {330, -70}, {290, 120}, {95, 65}}},
    Airspace{"Hospital Heliport", "Restricted", 0, 300, true, Circle({-190, 250}, 150)},
    Airspace{"Old Harbour Cranes", "Danger", 0, 120, true, {{480, -620}, {1050, -520}, {980, -180}, {520, -240}}},
    Airspace{"Alderwick CTR", "D", 90, 450, true, {{-900, 520}, {300, 460}, {1300, 900}, {900, 2200}, {-1100, 1900}}},
    Airspace{"Regatta", "Restricted", 0, 200, false, Circle({-100, -1100}, 300)}};

constexpr std::array kAnnouncements{Announcement{"Roof survey", {-130, -170}, 70, 60},
                                    Announcement{"Orvane training flight", {380, 330}, 110, 100}};

// GeoJSON puts longitude first. Seven decimals of a degree are about a centimetre.
std::string Position(Point point) {
  const MapKit::ChartPoint place = ToChart(point);
  return fmt::format("[{:.7f},{:.7f}]", place.Longitude(), place.Latitude());
}

// A ring has to end where it starts, so the first corner is written again after the others: four
// corners give five positions. The outline must not be empty, because front() is taken from it.
std::string Feature(const Airspace& zone) {
  std::string ring;
  for (const Point& corner : zone.outline) ring += Position(corner) + ",";
  return fmt::format(R"({{"type":"Feature","geometry":{{"type":"Polygon","coordinates":[[{0}{1}]]}},"properties":)"
                     R"({{"name":"{2}","airspaceclass":"{3}","type":"{3}","lower":"{4} M","upper":"{5} M",)"
                     R"("lowerMeters":{4},"upperMeters":{5},"active":{6}}}}})",
                     ring, Position(zone.outline.front()), zone.name, zone.kind, zone.lowerMetres, zone.upperMetres,
                     zone.active);
}

// The place is written twice, as the geometry and as separate properties.
std::string Feature(const Announcement& notice) {
  const MapKit::ChartPoint place = ToChart(notice.centre);
  return fmt::format(R"({{"type":"Feature","geometry":{{"type":"Point","coordinates":{}}},"properties":)"
                     R"({{"description":"{}","latitude":{:.7f},"longitude":{:.7f},"radius":{},"maxAltitude":{}}}}})",
                     Position(notice.centre), notice.description, place.Latitude(), place.Longitude(),
                     notice.radiusMetres, notice.heightMetres);
}

std::string Collection(const auto& zones) {
  std::vector<std::string> features;
  for (const auto& zone : zones) features.push_back(Feature(zone));
  return fmt::format("{{\"type\":\"FeatureCollection\",\"features\":[\n{}\n]}}\n", fmt::join(features, ",\n"));
}

}  // namespace

// The job keeps its own copy of the path, and the tables last as long as the program, so it may
// run at any later time.
void AddZones(Jobs& jobs, const std::filesystem::path& assets) {
  jobs.emplace_back([assets] {
    WriteFile(assets / MapKit::DemoArea::kAirspaces, Collection(kAirspaces));
    WriteFile(assets / MapKit::DemoArea::kAnnouncements, Collection(kAnnouncements));
  });
}

}  // namespace Corvendale::Town
