#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/async/clock.h"
#include "core/filters/traffic_filter.h"
#include "core/records/enum.h"
#include "maps/flat/flat_map.h"
#include "maps/map_surface.h"
#include "services/events/alarm_events.h"
#include "traffic/aircraft/aircraft_signs.h"
#include "traffic/aircraft/traffic_markers.h"

// The aircraft that the traffic service reports, smoothed between its answers and drawn in the real surroundings and
// on the big map.

namespace Corvendale::Traffic {

ORVANE_ENUM(UAVState, Initializing, GatheringInitialData, Updating, Predicting, TimedOut);

// Where a report stands in the world: on `map`'s plane, its altitude above it.
Engine::Vec3 LocationToGameWorldPosition(const SafeSkyTrafficEvent& info, const Maps::MapSurface& map);

// The scene objects of one aircraft.
struct Visualizer {
  Engine::Ref<Engine::Object> instance;  // at the reported place; hidden
  // Holds the trail in the world, which is in world space: it stays where it was made, and is active while the
  // aircraft is shown.
  Engine::Ref<Engine::Object> smoothInstance;
  Engine::Ref<SafeSkyMapMarker> mapMarker;
  Engine::Ref<SafeSkyMapMarkerSmooth> mapMarkerSmooth;
  Engine::Ref<TrailDrawer> trailDrawer;
  // The sign at the filtered place, with the height and the speed line.
  Engine::Ref<AircraftSigns> signs;
  std::optional<AircraftSigns::Handle> sign;
  std::optional<int> shownAltitude;  // on the sign

  // Where the sign stands, while the aircraft is shown.
  std::optional<Engine::Vec3> SignPlace() const;
  std::string SignText() const;
  // Where the speed takes the aircraft in a second, times the manager's stretch.
  std::optional<Engine::Vec3> SpeedLineEnd() const;
  // Asks for the components that showing the aircraft reads.
  void PrefetchTargets() const;
  void RemoveBigMapMarkers();
  void Destroy();
};

// One aircraft and its filter. Positions are world positions; the filter tracks them and the course, unwrapped.
class ActiveUAV {
 public:
  explicit ActiveUAV(SafeSkyTrafficEvent event) : info(std::move(event)) {}

  void Initialize();
  // Feeds the filter with the latest report; the first one starts it there.
  void Update(const Maps::MapSurface& map);
  // Moves the filter on by one frame.
  void Predict(float deltaSeconds);
  // The report as the filter has it now. Works out the geographic place, which the altitude alone does not need.
  SafeSkyTrafficEvent Predicted(const Maps::MapSurface& map) const;
  // Metres above the map's plane, rounded, where the filter has the aircraft now.
  int PredictedAltitude(const Maps::MapSurface& map) const;
  Engine::Vec3 FilteredPosition() const;
  // Carries the filter along when every world position `p` moves to `to + turn * (p - from)`.
  void Move(const Engine::Vec3& from, const Engine::Vec3& to, const Engine::Quat& turn);
  // Whether `info` says anything the filter has not been told. Judged on the report itself: the world-size map may
  // still be settling, and moves every world position with it.
  bool HasNewReport() const;
  // Whether `info` is stamped later than the report the filter was last told, though it may say the same: an aircraft
  // that hovers reports the same place and heading again and again.
  bool HasLaterReport() const { return info.Instant > previousInstant; }
  // East, up and north in world units a second.
  Engine::Vec3 FilteredVelocity() const;
  // Asks for all of this aircraft's own memory, which each frame reads most of.
  void Prefetch() const;

  UAVState state = UAVState::Initializing;
  SafeSkyTrafficEvent info;
  Instant lastReceived = Clock::Now();
  std::optional<Engine::Vec3> previousPosition;
  float previousHeading = 0;
  Instant previousTime = Clock::Now();
  bool initialized = false;
  Visualizer visualizer;  // made by the manager that tracks it

 private:
  Matrix41 Measurement(const Engine::Vec3& position) const;

  std::optional<SafeSkyKalmanFilter> kalmanFilter;
  double unwrappedHeading = 0;
  double previousLatitude = 0;
  double previousLongitude = 0;
  int previousAltitude = 0;
  std::uint64_t previousInstant = 0;
};

// Tracks every aircraft that the traffic service reports, from its first report until `timeoutMs` after its last.
class SafeSkyUAVManager : public Engine::Component {
 public:
  Engine::Template UAVTemplate;
  // Has a TrailDrawer, whose line is in world space.
  Engine::Template UAVSmoothTemplate;
  // Draws each aircraft's sign, height and speed line; none draws none.
  Engine::Ref<AircraftSigns> signs;
  // Of the aircraft; their reported places lie under a child of it, which is shown only with `showGhost`.
  Engine::Ref<Engine::Object> parent;
  unsigned timeoutMs = 20000;
  float speedStretchFactor = 1;  // of the speed line: its length is the distance flown in this many seconds
  // Nothing is placed until it is laid at the origin: before that its world positions are nowhere near the drone.
  Engine::Ref<Maps::FlatMapSurface> worldSizeMap;
  Engine::Ref<Maps::MapSurface> bigMap;
  Engine::Template markerTemplate;
  Engine::Template markerSmoothTemplate;  // adds a SafeSkyMapMarkerSmooth
  bool showGhost = false;

  const std::map<std::string, ActiveUAV>& ActiveUavs() const { return activeUavs; }
  const Visualizer* Find(const std::string& id) const;

 private:
  void Start() override;
  void Update() override;
  void OnDisabled() override;
  void OnDestroyed() override;
  void Track(const SafeSkyTrafficEvent& event);
  void Show(ActiveUAV& uav);
  void ShowOnBigMap(ActiveUAV& uav);
  // Carries the filters and restarts the trails once the world-size map has moved or turned under them.
  void FollowTheMap();

  // Holds the objects at the reported places, so that drawing passes over them at once while they are hidden.
  Engine::Object& Reported();

  // Lists `activeUavs` in `inOrder`.
  void ListInOrder();

  std::map<std::string, ActiveUAV> activeUavs;
  // The same entries in the same order, for the walk of every frame: the next one's place is known without reading
  // the tree's links, which would wait on memory one after the other. It lacks only the aircraft that have come since
  // the last walk, which `hasNewcomers` tells.
  std::vector<std::pair<const std::string, ActiveUAV>*> inOrder;
  bool hasNewcomers = false;
  Engine::Ref<Engine::Object> reported;
  std::vector<std::string> markedForDeath;
  bool isBigMapVisible = false;
  bool hasTrueNorth = false;
  // The world-size map's centre, where it stood in the last frame and which way east lay from it there; how far the
  // map has moved since the trails started, which are world positions.
  Location mapAnchor;
  Engine::Vec3 mapAnchorPosition{};
  Engine::Vec3 mapAnchorEast{};
  Engine::Vec3 trailDrift{};
  Listeners listeners;
};

}  // namespace Corvendale::Traffic
