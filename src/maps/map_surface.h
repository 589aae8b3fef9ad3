#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/scene/object.h"
#include "services/events/map_events.h"
#include "services/events/panel_events.h"
#include "services/listeners.h"

namespace Corvendale::Maps {

// Calls back with each state of one of the interface's switches, and at once with the present one.
void OnVisibility(Listeners& listeners, UIComponentVisibilityTarget target, std::function<void(bool)> callback);

// Knows whether the big-map mode is on and shows a certain source.
class BigMapWatcher {
 public:
  // Calls back after every switch of the mode, and after each change of source that changes IsVisible.
  void Watch(BigMapSource shownFor, std::function<void()> callback = {});
  bool IsVisible() const { return isVisible; }

 private:
  bool isEnabled = false;
  bool isVisible = false;
  Listeners listeners;
};

// Of a map that has no rim.
MapExtentEvent EndlessExtent();

struct Segment {
  Engine::Vec3 from;
  Engine::Vec3 to;
};

class MapSurface;

// Where one location lies on one map in world space, as GeoToWorld has it, worked out again only once the location,
// the map's ground or the map's place in the world has changed: a marker that stands still costs a few comparisons a
// frame, and one that is told its place ten times a second converts it ten times a second.
class KeptGeoPoint {
 public:
  Engine::Vec3 On(const MapSurface& map, const Location& location, bool onTerrain);

 private:
  const MapSurface* map = nullptr;  // null until the first point, and while the map cannot tell what changes
  double latitude = 0;
  double longitude = 0;
  bool hasValue = false;
  bool onTerrain = false;
  std::uint64_t groundVersion = 0;
  std::uint32_t contentVersion = 0;
  Engine::Vec3 world{};
};

// Metres in the room to a unit of the big flat map's frame; the small map's frame has the map panel's units.
inline constexpr float kBigMapScale = 2;

// What drivers, scrollers and markers need of a map, flat or 3D. Positions are in world space.
//
// Markers are children of the content, which slides and scales. Its parent is the frame: there the middle of the view
// is the origin, and the map lies in the xz plane with north along +z.
class MapSurface : public Engine::Component {
 public:
  // Whatever stands on the map must be placed again.
  Signal<> onUpdated;

  virtual Engine::Object& Content() const = 0;
  Engine::Object& Frame() const { return *Content().Parent(); }
  // What a child's scale is divided by to keep its size in the frame.
  float Scale() const { return Content().LocalScale().x; }

  virtual Location Centre() const = 0;
  virtual void SetCentre(const Location& location) = 0;
  virtual Engine::Vec3 GeoToWorld(const Location& location, bool onTerrain) const = 0;
  virtual Location WorldToGeo(const Engine::Vec3& position) const = 0;
  // Changes whenever GeoToWorld may give another point for some location in the content's own space; empty if the map
  // cannot tell, and then nothing is kept for it.
  virtual std::optional<std::uint64_t> GroundVersion() const { return std::nullopt; }
  // The frame's units to a metre of height.
  virtual float WorldRelativeScale() const = 0;
  // A big map shows the rectangle of Extent, with relief; a small one a flat disc.
  virtual bool IsBig() const = 0;
  virtual MapExtentEvent Extent() const { return Services::CurrentEventValue<MapExtentEvent>(); }
  // Of the ground at the centre, in the frame.
  float GroundLevel() const;

  // On the ground as it is shown, or `height` above it in the frame's units.
  Engine::Vec3 Place(const Location& location, float height = 0) const;
  // The same, for a location that is placed again and again.
  Engine::Vec3 Place(const Location& location, float height, KeptGeoPoint& kept) const;
  bool Contains(const Engine::Vec3& position) const;
  // The part of a line that lies over the visible map.
  std::optional<Segment> Clip(const Segment& line) const;
  // Where a ray meets the level of the ground, if that is on the visible map.
  std::optional<Engine::Vec3> Intersect(const Engine::Ray& ray) const;

 private:
  bool IsRectangle(const MapExtentEvent& extent) const { return IsBig() && extent.HasValue; }
};

}  // namespace Corvendale::Maps
