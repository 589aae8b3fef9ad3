/*
 * Turns a loaded zone into child objects of its parent, at most one for each drawer in the setup.
 * Build passes the zone's data to DrawAll, which makes one Canvas and picks the Draw that fits
 * both data and drawer. Each Draw works out a shape, and the Canvas places it in the parent's
 * space and adds the mesh through Show. Heights stay in metres until AboveGround converts them,
 * while planar points are in map units from PointOf on.
 */
#include "maps/airspace/zone_drawers.h"

#include <cmath>
#include <stdexcept>

#include "engine/render/renderers.h"
#include "mapkit/flat/tile_map.h"
#include "mapkit/triangulation.h"
#include "maps/airspace/flight_zones.h"
#include "maps/airspace/planar.h"

namespace Corvendale::Maps {

namespace {

using namespace Engine;

// In metres: what stands in for a limit that the data does not give.
constexpr float kDefaultTop = 200;
constexpr float kDefaultAnnouncementRadius = 300;
constexpr float kDefaultAnnouncementAltitude = 120;

constexpr int kCylinderSegments = 48;
constexpr int kWallCutsPerSample = 3;
constexpr Color kOthersFlatColor{0.3F, 0.3F, 0, 1};
constexpr Color kOthersTopographicColor{0.5F, 0.5F, 0, 1};

// The map as a zone's drawer needs it, in the space of the zone's parent.
class Canvas {
 public:
  // Measures a degree of longitude in the map's units and divides it by its length in metres at
  // the parent's latitude. The one factor serves the whole zone, however far its points lie from
  // the parent.
  explicit Canvas(const ZoneProperties& zone) : zone(zone) {
    const Location here = zone.Map.LocalToGeo(zone.Parent.LocalPosition());
    const Vec3 degreeEast = zone.Map.GeoToLocal({here.Latitude, here.Longitude + 1}) - zone.Map.GeoToLocal(here);
    unitsPerMetre = static_cast<float>(degreeEast.x / (kMetresPerEquatorDegree * here.ToMercator().Scale));
  }

  float Units(double metres) const { return static_cast<float>(metres) * unitsPerMetre; }
  bool IsTopographic() const { return zone.Topographic; }

  PlanarPoint PointOf(const Location& location) const {
    const Vec3 offset = zone.Map.GeoToLocal(location) - zone.Parent.LocalPosition();
    return {offset.x, offset.z};
  }

  // Each corner once.
  std::vector<PlanarPoint> CornersOf(const Polygon& polygon) const {
    std::vector<PlanarPoint> corners;
    corners.reserve(polygon.ExteriorRing.size());
    for (const Location& position : polygon.ExteriorRing) corners.push_back(PointOf(position));
    // GeoJSON closes a ring by repeating its first position, which would give Wall an edge of no
    // length. The size check keeps a ring of one position from ending up empty.
    if (corners.size() > 1 && corners.front() == corners.back()) corners.pop_back();
    return corners;
  }

  // Beyond the map's tiles the ground is taken to be as high as at the parent.
  Vec3 AboveGround(const PlanarPoint& point, float metres, bool followTerrain) const {
    Vec3 position(point.x, Units(metres), point.y);
    if (!followTerrain) return position;
    const Location place = zone.Map.LocalToGeo(zone.Parent.LocalPosition() + position);
    if (zone.Map.ActiveTiles().contains(zone.Map.TileAt(place))) {
      // The parent's own height comes off because the mesh hangs from it: ground at 12 under a
      // parent at 10 adds 2.
      position.y += zone.Map.ElevationAt(place) - zone.Parent.LocalPosition().y;
    }
    return position;
  }

  // A closed upright band. Each edge is cut into `pieces`.
  MeshData Wall(const std::vector<PlanarPoint>& corners, float bottom, float top, int pieces,
                bool followTerrain) const {
    MeshData mesh;
    double along = 0;
    const auto addPost = [&](const PlanarPoint& point) {
      for (const auto& [height, share] : {std::pair(bottom, 0.0F), std::pair(top, 1.0F)}) {
        mesh.positions.push_back(AboveGround(point, height, followTerrain));
        mesh.uvs.emplace_back(along / unitsPerMetre, height);
        mesh.extras.emplace_back(share, 0, 0, 0);
      }
    };
    // The loop's first edge runs from the last corner to the first, so the band starts here and
    // ends with a second post in the same place. That lets u run on to the full length instead of
    // falling back to 0. Four corners with one piece each give 5 posts, 10 vertices and 4 quads.
    // `corners` must not be empty.
    addPost(corners.back());
    for (std::size_t i = 0, previous = corners.size() - 1; i < corners.size(); previous = i++) {
      const PlanarPoint step = (corners[i] - corners[previous]) / static_cast<double>(pieces);
      for (int piece = 1; piece <= pieces; ++piece) {
        // Taken before the post is added, so it is the index of the new bottom vertex; post - 2
        // and post - 1 are the bottom and top of the post before.
        const auto post = static_cast<std::uint32_t>(mesh.positions.size());
        along += glm::length(step);
        addPost(corners[previous] + step * static_cast<double>(piece));
        mesh.AddQuad(post - 2, post - 1, post + 1, post);
      }
    }
    return mesh;
  }

  MeshRenderer& Show(const ZoneLook& look, MeshData mesh, bool reactsToDrone) const {
    Object& object = zone.Parent.AddChild(look.hierarchyName);
    object.SetLayer(look.mapTarget == MapTarget::WorldsizeMap ? Layers::Airspace : Layers::Map);
    auto& renderer = object.Add<MeshRenderer>(Mesh::Create(std::move(mesh)), look.material);
    renderer.clip = zone.Map.clip;
    object.Add<FlightZoneStateController>(look.mapTarget);
    if (reactsToDrone) object.Add<FlightZoneReactive>(renderer);
    return renderer;
  }

 private:
  // Held by reference, so a Canvas must not outlive the properties it was made from.
  const ZoneProperties& zone;
  float unitsPerMetre;
};

float LowerLimit(const Airspace& airspace) {
  return static_cast<float>(std::max(0.0, airspace.Properties.LowerMeters.value_or(0)));
}

void Draw(const Canvas& canvas, const Airspace& airspace, const AirspaceFilledPolygon2d& drawer) {
  MeshData mesh;
  MapKit::Ring ring;
  for (const PlanarPoint& corner : canvas.CornersOf(airspace.Geometry)) {
    ring.emplace_back(corner);
    mesh.positions.push_back(canvas.AboveGround(corner, 0, false));
  }
  mesh.indices = MapKit::Triangulate({ring});
  MeshRenderer& renderer = canvas.Show(drawer, std::move(mesh), false);
  // With a height of 120, a lower limit of 30 leaves 0.75 of the alpha and one of 120 or more
  // leaves none. The check also keeps a height of 0 from being divided by.
  if (drawer.RegularRestrictionHeight > 0) {
    renderer.material.color.a *= Clamp01(1 - LowerLimit(airspace) / drawer.RegularRestrictionHeight);
  }
}

void Draw(const Canvas& canvas, const Airspace& airspace, const AirspacePolygonCeiling& drawer) {
  // An empty optional is not equal to 0, so an airspace without a lower limit gets past this and
  // is drawn at kDefaultTop. One given as 0 has no underside to show.
  if (airspace.Properties.LowerMeters == 0 || airspace.Properties.Upper == "UNL") return;
  const float height = LowerLimit(airspace) > 0 ? LowerLimit(airspace) : kDefaultTop;
  const std::vector<PlanarPoint> corners = canvas.CornersOf(airspace.Geometry);
  MeshData mesh = Primitives::Grid(Vec2(canvas.Units(drawer.ceilingWidth)), drawer.nSamples + 1, drawer.nSamples + 1);
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    PlanarPoint point(mesh.positions[i].x, mesh.positions[i].z);
    // Vertices outside move to the nearest point of the outline, so the grid keeps its triangles
    // while its rim takes on the airspace's shape.
    if (!IsPointInPolygon(point, corners)) point = GetClosestPointOnOutline(point, corners);
    mesh.positions[i] = canvas.AboveGround(point, height, true);
    mesh.uvs[i] = Vec2(point) / canvas.Units(1);
  }
  mesh.extras.assign(mesh.positions.size(), Vec4(0.5F, 0, 0, 0));
  canvas.Show(drawer, std::move(mesh), true);
}

void Draw(const Canvas& canvas, const Airspace& airspace, const AirspaceWall& drawer) {
  const bool draped = canvas.IsTopographic();
  const float bottom = draped || drawer.useBottomHeight ? LowerLimit(airspace) : 0;
  // A draped wall is kDefaultTop high whatever upper limit the data has. On a flat map, a lower
  // limit of 50 and a factor of 1 give a wall from 0 to 1, or from 50 to 51 with useBottomHeight.
  const float top = bottom + (draped ? kDefaultTop : drawer.heightScaleFactor);
  const int pieces = drawer.nSamples * kWallCutsPerSample + 1;
  canvas.Show(drawer, canvas.Wall(canvas.CornersOf(airspace.Geometry), bottom, top, pieces, draped), draped);
}

void DrawCylinder(const Canvas& canvas, const Announcement& announcement, const ZoneLook& look, float heightFactor,
                  bool draped) {
  const AnnouncementProperties& properties = announcement.Properties;
  const PlanarPoint centre = canvas.PointOf({properties.Latitude, properties.Longitude});
  const double radius = canvas.Units(properties.Radius.value_or(kDefaultAnnouncementRadius));
  std::vector<PlanarPoint> rim;
  for (int i = 0; i < kCylinderSegments; ++i) {
    const double angle = 2 * std::numbers::pi * i / kCylinderSegments;
    // Angle 0 points along the map's z, and 48 segments set the corners 7.5 degrees apart. The
    // first is not repeated, since Wall closes the band itself.
    rim.push_back(centre + PlanarPoint(std::sin(angle), std::cos(angle)) * radius);
  }
  const float top = static_cast<float>(properties.MaxAltitude.value_or(kDefaultAnnouncementAltitude)) * heightFactor;
  MeshRenderer& renderer = canvas.Show(look, canvas.Wall(rim, 0, top, 1, draped), draped);

  const bool isUsersAnnouncement = properties.Description.find("Orvane") != std::string::npos;
  if (!isUsersAnnouncement) renderer.material.color = draped ? kOthersTopographicColor : kOthersFlatColor;
}

void Draw(const Canvas& canvas, const Announcement& announcement, const AnnouncementFlat& drawer) {
  DrawCylinder(canvas, announcement, drawer, drawer.heightScaleFactor, false);
}

void Draw(const Canvas& canvas, const Announcement& announcement, const AnnouncementTopographic& drawer) {
  DrawCylinder(canvas, announcement, drawer, 1, true);
}

template <class Feature>
void DrawAll(const Feature& feature, const ZoneProperties& properties, const AirspaceSetup& setup) {
  const Canvas canvas(properties);
  const auto draw = [&](const auto& drawer) {
    // Decided at compile time for each pair of feature and drawer. A new drawer type without a
    // fitting Draw still compiles and throws only when a setup uses it; what the drawers before it
    // added stays on the parent.
    if constexpr (requires { Draw(canvas, feature, drawer); }) {
      Draw(canvas, feature, drawer);
    } else {
      throw std::invalid_argument(drawer.hierarchyName + " cannot draw this kind of zone");
    }
  };
  for (const AirspaceSetup::Drawer& drawer : setup.Objects) std::visit(draw, drawer);
}

}  // namespace

// Each call adds new children and removes none, so building twice on one parent draws the zone
// twice.
void PolygonZone::Build(const ZoneProperties& properties, const AirspaceSetup& setup) const {
  DrawAll(airspace, properties, setup);
}

void AnnouncementZone::Build(const ZoneProperties& properties, const AirspaceSetup& setup) const {
  DrawAll(announcement, properties, setup);
}

}  // namespace Corvendale::Maps
