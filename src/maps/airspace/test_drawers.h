#pragma once

#include <string>

#include "engine/render/material.h"
#include "mapkit/flat/tile_map.h"
#include "maps/airspace/geo_json.h"

// Development aids that show one collection of the airspace service as it is, with no filter and no zones.
namespace Corvendale::Maps {

// Loads the collection at its start.
class AviamapDrawer : public Engine::Component {
 public:
  std::string serviceUrl;  // scheme and host
  std::string dataPath;
  Engine::Material lineMaterial;
  Engine::Ref<MapKit::TileMap> map;

 protected:
  explicit AviamapDrawer(std::string dataPath) : dataPath(std::move(dataPath)) {}
  void AddLine(const std::string& name, float width, const Polygon& polygon) const;

 private:
  void Start() final { StartTask(Draw(serviceUrl + dataPath)); }
  virtual Task<> Draw(std::string url) = 0;
};

class AviamapAirspace : public AviamapDrawer {
 public:
  AviamapAirspace() : AviamapDrawer("/api/airspaces.geojson") {}

 private:
  Task<> Draw(std::string url) override;
};

class AviamapAnnouncement : public AviamapDrawer {
 public:
  AviamapAnnouncement() : AviamapDrawer("/api/announcements/announcements.geojson") {}

 private:
  Task<> Draw(std::string url) override;
};

class AviamapAnnouncementArea : public AviamapDrawer {
 public:
  AviamapAnnouncementArea() : AviamapDrawer("/api/announcements/announcementareas.geojson") {}

 private:
  Task<> Draw(std::string url) override;
};

class AviamapFinland : public AviamapDrawer {
 public:
  AviamapFinland() : AviamapDrawer("/api/finland.geojson") {}

 private:
  Task<> Draw(std::string url) override;
};

}  // namespace Corvendale::Maps
