#pragma once

#include <string>
#include <variant>
#include <vector>

#include "engine/render/material.h"
#include "maps/airspace/geo_json.h"
#include "services/events/airspace_events.h"

namespace Corvendale::Engine {
class Object;
}
namespace Corvendale::MapKit {
class TileMap;
}

namespace Corvendale::Maps {

// Where a zone is built. The parent is a child of the map, standing on its ground with no turn or scale of its own.
struct ZoneProperties {
  Engine::Object& Parent;
  const MapKit::TileMap& Map;
  bool Topographic = false;  // walls follow the terrain
};

// What all ways of drawing a zone share. A mesh's uvs are in metres, and its `extra.x` runs from 0 at the bottom to 1
// at the top.
struct ZoneLook {
  std::string hierarchyName;
  Engine::Material material;
  MapTarget mapTarget = MapTarget::None;
};

// A flat shape in the map's plane. It pales with the airspace's lower limit, to nothing at the given height.
struct AirspaceFilledPolygon2d : ZoneLook {
  float RegularRestrictionHeight = 0;
};

// The underside of an airspace that starts above the ground, within a square around the parent.
struct AirspacePolygonCeiling : ZoneLook {
  int nSamples = 25;
  float ceilingWidth = 1600;
};

// Upright panels along the outline.
struct AirspaceWall : ZoneLook {
  int nSamples = 0;              // an edge is cut three times as often, to follow the terrain
  float heightScaleFactor = 1;   // the height in metres, unless the map is topographic
  bool useBottomHeight = false;  // start at the lower limit, unless the map is topographic
};

// A cylinder on the map's plane.
struct AnnouncementFlat : ZoneLook {
  float heightScaleFactor = 1;
};

// A cylinder whose rims follow the terrain.
struct AnnouncementTopographic : ZoneLook {};

// How the zones of some classes are drawn on one map.
struct AirspaceSetup {
  using Drawer = std::variant<AirspaceFilledPolygon2d, AirspacePolygonCeiling, AirspaceWall, AnnouncementFlat,
                              AnnouncementTopographic>;

  std::vector<AirspaceClass> Classes;
  std::vector<Drawer> Objects;
};

// A loaded zone, which can draw itself on any number of maps.
class IAirspace {
 public:
  virtual ~IAirspace() = default;
  // Throws at the first drawer that is for the other kind of zone.
  virtual void Build(const ZoneProperties& properties, const AirspaceSetup& setup) const = 0;
};

class PolygonZone : public IAirspace {
 public:
  explicit PolygonZone(Airspace airspace) : airspace(std::move(airspace)) {}
  void Build(const ZoneProperties& properties, const AirspaceSetup& setup) const override;

  const Airspace airspace;
};

class AnnouncementZone : public IAirspace {
 public:
  explicit AnnouncementZone(Announcement announcement) : announcement(std::move(announcement)) {}
  void Build(const ZoneProperties& properties, const AirspaceSetup& setup) const override;

  const Announcement announcement;
};

}  // namespace Corvendale::Maps
