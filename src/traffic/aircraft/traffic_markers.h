#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "engine/render/renderers.h"
#include "engine/text/text.h"
#include "maps/markers/location_markers.h"
#include "services/events/alarm_events.h"

// Aircraft of the traffic service on a map, and the fading line behind each.

namespace Corvendale::Maps {
class BillBoardTextSpawner;
}

namespace Corvendale::Traffic {

// A place and a height for a trail on a map.
struct Location3D {
  double lat = 0;
  double lon = 0;
  int alt = 0;  // metres
};

// Adds a point each time the aircraft has moved `treshold` on, and lets each go `timeToLiveSeconds` later. The points
// are world positions given directly, or the reported places laid on `map`, which follow its pans and zooms; `root`,
// the aircraft's symbol on the map, measures the moves where they are not metres of ground.
class TrailDrawer : public Engine::Component {
 public:
  Engine::Ref<Maps::MapSurface> map;
  Engine::Ref<Engine::LineRenderer> lineRenderer;  // drawn in world space
  Engine::Ref<Engine::Object> root;
  float treshold = 10;  // world units; for places on a map, metres on its ground if `useRelativeScale`
  float timeToLiveSeconds = 30;
  bool useRelativeScale = true;
  // If false, whatever moves the aircraft calls Step once a frame after moving it, and the trail takes no Update of its
  // own: hundreds of trails then cost no pass of their own over memory that the mover has just read. Set before the
  // trail starts.
  bool stepsItself = true;

  void UpdateLocation(const SafeSkyTrafficEvent& info);
  void UpdatePosition(const Engine::Vec3& position);
  // Whether the trail follows the positions that it is given, in world space, rather than the root's places on the map.
  void SetDirectPositioningMode(bool on) { useDirectPositioning = on; }
  void Clear();
  // Gains a point if the aircraft has moved on, and lets go of those that have outlived their time. Does nothing until
  // the trail has started.
  void Step();
  std::size_t PointCount() const { return birthTimeQueue.size(); }

 private:
  static constexpr double kNoPoint = std::numeric_limits<double>::infinity();
  // How many times the last point's spacing an expired point waits for the next one.
  static constexpr double kMostWaits = 2;

  void Start() override;
  void OnDestroyed() override { mapUpdates = {}; }
  void Update() override;
  // Whether the aircraft has moved on by the threshold since the last point.
  bool HasMovedOn() const;
  void LateUpdate() override;
  // Carries the points along when the map's content has moved in the world without the map being redrawn, as under a
  // drag.
  void FollowTheMap();
  void UpdateLineRenderer();
  // After the queue has lost `dropped` points at its start, and gained one at its end if `added`.
  void UpdateLineRenderer(std::size_t dropped, bool added);
  Engine::Vec3 ToWorld(const Location3D& point) const;

  // What every frame reads comes first, and the queues are read only in a frame that changes them: with hundreds of
  // trails, each cache line that a frame touches counts.
  double oldestBirth = kNoPoint;  // the first of `birthTimeQueue`
  double newestBirth = kNoPoint;  // the last of `birthTimeQueue`
  double spacing = 0;             // seconds between the last two points; 0 after a first one
  std::optional<Engine::Vec3> previousPoint;
  bool useDirectPositioning = false;
  bool initialized = false;
  Engine::Vec3 latestPosition{};
  Location3D latestLocation;
  std::deque<Location3D> pointQueue;
  LocationMercator newestPlace;  // of the last of `pointQueue`, which every frame measures from
  std::deque<double> birthTimeQueue;
  std::deque<Engine::Vec3> positionQueue;
  // Of the line's points, while they are `positionQueue`, or `pointQueue` laid on the map as it stood at `shownMap`.
  std::uint64_t shownVersion = 0;
  Engine::Mat4 shownMap{};  // the map content's transform
  // The places to lay on the map and where they fall in the world, kept for the trail's life.
  std::vector<Location3D> jobInput;
  std::vector<Engine::Vec3> jobOutput;
  Subscription mapUpdates;
};

// A plain symbol at an aircraft's reported place on a big map, turned to its course.
class SafeSkyMapMarker : public Maps::MapLocationMarker {
 public:
  void Initialize(Maps::MapSurface& surface, const SafeSkyTrafficEvent& event);
  void UpdateMarkerPosition(const SafeSkyTrafficEvent& event);
  void CleanUp();

 protected:
  void Start() override;
  void UpdateLocation() override;

  SafeSkyTrafficEvent info;
};

// An aircraft on a big map at its predicted place, with its height, a bar for its speed and a trail. The visual has a
// child named `nameOfSpeedIndicator` with a line, a TrailDrawer, and a BillBoardTextSpawner for the height, whose text
// takes five times the spawn scale.
class SafeSkyMapMarkerSmooth : public SafeSkyMapMarker {
 public:
  std::string nameOfSpeedIndicator = "Speed";
  float speedStretchFactor = 0.05F;  // of the symbol's units, a metre per second

  void Initialize(Maps::MapSurface& surface, const SafeSkyTrafficEvent& event);
  void UpdateMarkerPosition(const SafeSkyTrafficEvent& event);
  const Engine::Ref<TrailDrawer>& Trail() const { return trailDrawer; }

 protected:
  void UpdateLocation() override;

 private:
  Engine::Ref<Engine::Object> speedIndicator;
  Engine::Ref<TrailDrawer> trailDrawer;
  Engine::Ref<Maps::BillBoardTextSpawner> billboardTextSpawner;
  Engine::Ref<Engine::Text> tmp;
};

}  // namespace Corvendale::Traffic
