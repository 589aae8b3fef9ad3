#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/async/task.h"
#include "maps/globe/globe_surface.h"
#include "maps/markers/marker_info.h"
#include "maps/markers/pointers.h"
#include "services/events/alarm_events.h"

// Aircraft that the drone's receiver hears and that the traffic service reports, one plane symbol for each of the
// eight directions around the drone, coloured by the gravest warning there.

namespace Corvendale::Traffic {

struct WarningInformation {
  AdsbWarningLevel Level{};
  std::uint64_t Timestamp = 0;  // of the last report, Unix milliseconds
};

// Only North to NorthWest are directions; anything else is Unknown.
AdsbRelativeDirection Normalised(AdsbRelativeDirection direction);
// East and north parts of a direction's unit vector; zero for Unknown.
std::array<double, 2> DirectionVector(AdsbRelativeDirection direction);

// The highest level among the aircraft, and how many have it. Unknown levels are not counted.
struct HighestLevel {
  AdsbWarningLevel level = AdsbWarningLevel::Level0;
  int count = 0;
  bool operator==(const HighestLevel&) const = default;
};

// Keeps every known aircraft in the bucket of its direction and shows a plane for each occupied direction on one map.
// Of the twins on the flat and the 3D map, only the one that publishes tells the compass ring and the planes' lists,
// so that every aircraft counts once. An aircraft goes 30 s after its last report's timestamp. Only the directions
// that a report or an expiry pass changes are shown again, and the ring hears of a direction only when its gravest
// level or that level's count changes.
class PlaneLocationMarker : public Engine::Component {
 public:
  static constexpr double kExpirySeconds = 30;
  static constexpr double kExpiryPassSeconds = 10;

  Engine::Ref<Maps::MapSurface> map;
  Engine::Template markerTemplate;  // adds a PlaneMarkerPointerSwitcher and an AdsbInfoManager
  float spawnScale = 0.01F;         // in the units of the map's frame
  bool publishesWarnings = true;

  const std::map<AdsbRelativeDirection, Engine::Ref<Engine::Object>>& Planes() const { return planes; }
  HighestLevel GetHighestInDirection(AdsbRelativeDirection direction) const;

 protected:
  void Start() override;
  void OnDestroyed() override;
  // Stands the marker at the place, turned to the heading.
  virtual void Place(Engine::Object& marker, const Location& location, float headingDeg);
  void UpdateMarkerSize(Engine::Object& marker) const;

 private:
  struct Report {
    std::string key;
    AdsbRelativeDirection direction;
    AdsbWarningLevel level;
    std::uint64_t timestamp;
    Location location;
    float headingDeg;
    bool isAdsb;
  };

  void OnReport(const Report& report);
  void SpawnMarkerInNewDirection(const Report& report);
  void RemovePlaneInformation(AdsbRelativeDirection direction, const std::string& key);
  void UpdateMarkerPosition(const Report& report);
  void Store(AdsbRelativeDirection direction, const Report& report);
  // Shows the direction's aircraft on its plane, and on the ring if they change what it shows.
  void UpdateUI(AdsbRelativeDirection direction);
  void ToggleVisibility(bool shown);
  bool ShowsAdsb() const { return isCentredOnDrone && !isBigMapVisible; }
  Location AddDirectionOffset(AdsbRelativeDirection direction, int distanceMetres) const;
  void Publish(AdsbRelativeDirection direction, AdsbWarningLevel level, bool flag) const;
  void ExpireOnce();
  Task<> MessageMaturityChecker();

  std::map<AdsbRelativeDirection, Engine::Ref<Engine::Object>> planes;
  std::map<AdsbRelativeDirection, std::map<std::string, WarningInformation>> planeInformations;
  std::unordered_map<std::string, AdsbRelativeDirection> directionOf;  // the bucket of each key in planeInformations
  std::map<AdsbRelativeDirection, HighestLevel> onRing;                // what the ring was last told of each direction
  Location droneLocation;
  LocationMercator origin;
  bool isCentredOnDrone = false;
  bool isBigMapVisible = false;
  Listeners listeners;
  TaskScope tasks;
};

// On a 3D map: the plane stands on the terrain under its place.
class CesiumPlaneLocationMarker : public PlaneLocationMarker {
 protected:
  void Place(Engine::Object& marker, const Location& location, float headingDeg) override;
};

// Colours its plane by the gravest warning of its direction, keeps the levels there with their counts for the info
// panel, and gives way to an arrow on the rim while the plane is off the visible map.
class PlaneMarkerPointerSwitcher : public Maps::MarkerPointerSwitcher {
 public:
  AdsbRelativeDirection Direction{};
  Engine::Ref<Engine::Object> planeModel;  // whose renderers take the colour

  Engine::Color CurrentColor() const { return curColor; }
  const std::string& InfoText() const { return builder; }
  static std::string TranslateLevel(AdsbWarningLevel level);
  // From the aircraft that its creator knows in its direction: a switcher that starts late has missed the events. The
  // lines are built and sent again only when the levels and their counts change.
  void Show(const std::map<std::string, WarningInformation>& aircraft, HighestLevel highest);

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnPointerCreated(Engine::Object& created) override;

 private:
  void ChangeColour(Engine::Color color);
  void Rebuild();

  Engine::Color curColor = Engine::kWhite;
  bool isColoured = false;  // whether the plane has taken curColor
  std::string builder;
  bool isBuilt = false;  // whether builder shows warningList
  // Each level with its count, by level; counted is the next list, kept to reuse its memory.
  std::vector<std::pair<AdsbWarningLevel, int>> warningList;
  std::vector<std::pair<AdsbWarningLevel, int>> counted;
};

// The globe's twin: the same, on a 3D map's surface.
using CesiumPlaneMarkerPointerSwitcher = PlaneMarkerPointerSwitcher;

// The information panel of a plane or its rim arrow: the levels in its direction. A touch held for a second opens or
// closes it.
class AdsbInfoManager : public Maps::MarkerInfoManager {
 public:
  AdsbRelativeDirection Direction{};

  void Initialise() override;

 protected:
  void Start() override { Initialise(); }
  Task<> TouchAnimation() override;
};

}  // namespace Corvendale::Traffic
