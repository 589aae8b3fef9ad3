#pragma once

#include <optional>
#include <string>

#include "engine/input/interactable.h"
#include "maps/markers/marker_info.h"
#include "maps/markers/pointers.h"

// A world marker is a pin that the user drops on a map. Its object carries these two and a MarkerInfoManager.

namespace Corvendale::Maps {

// Keeps its object at a location on a map, at one size whatever the zoom, while it is placed.
class MapLocationAddedMarker : public Engine::Component {
 public:
  Location markerLocation;
  bool isPlaced = false;
  float spawnScale = 0.03F;

  void SetMap(MapSurface& surface);
  void UpdateLocation();

 private:
  virtual Engine::Vec3 GroundPosition() { return map->Place(markerLocation); }

  Engine::Ref<MapSurface> map;
  Subscription mapUpdates;
};

// How far a marker is from the pilot, and on what bearing.
struct Bearing {
  double distance = 0;   // metres
  double direction = 0;  // degrees, 0 up to 360

  static Bearing Between(const Location& from, const Location& to, const LocationMercator& origin);
  // To whole numbers, ties to even.
  Bearing Rounded() const;
  bool operator==(const Bearing&) const = default;
};

// The text of a world marker's information panel. Without a bearing, its two lines show a dash.
std::string CompileMarkerText(const Guid& id, const Location& location, const std::optional<Bearing>& bearing,
                              const std::optional<std::string>& metaInfo);

// Lets the user carry and drop a world marker, and writes its information text.
class WorldMarkerPointerSwitcher : public MarkerPointerSwitcher {
 public:
  // Gives the marker its map and identity, not yet placed. Nothing here waits for the object to be active.
  void Initialise(MapSurface& map, const Guid& markerId);
  // Makes this what the marker is carried by. Over the map, the marker follows the point where the ray meets it.
  void Attach(Engine::Grabbable& handle);

  const Guid& Id() const { return id; }
  const Location& MarkerLocation() const { return markerLocation; }
  // Puts the marker on the map, without telling the other maps.
  void PlaceAt(const Location& location);
  // A carried marker stays in the hand.
  void MoveTo(const Location& location);

  void OnGrabbed();
  virtual void OnGrabEnded();
  // Places the marker where it is, and tells the other maps.
  void PlaceMarker();
  void InfoTextUpdate();

 protected:
  void IsWithinMap() override;
  void IsOutSideMap() override;

 private:
  void Subscribe();
  std::optional<Bearing> FromPilot() const;

  Guid id;
  Location markerLocation;
  Location pilotLocation;
  std::optional<Bearing> shownBearing;
  std::optional<std::string> metaInfo;
  bool areInfosVisible = false;
  Engine::Ref<MarkerInfoManager> infoManager;
  Engine::Ref<MapLocationAddedMarker> addedMarker;
};

}  // namespace Corvendale::Maps
