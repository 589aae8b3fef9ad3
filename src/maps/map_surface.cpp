/*
 * Answers where things lie on a map by moving world positions into the map's frame, where the view
 * is centred on the origin, testing or cutting them there against a rectangle or a disc, and
 * moving the results back. Concrete maps supply the content, the centre and GeoToWorld, on which
 * placing and the ground level are built. The visibility helpers turn interface events into plain
 * callbacks and combine the big-map mode with its source into one flag.
 */
#include "maps/map_surface.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

// A part of a line, as fractions of its length. Empty once `first` passes `last`.
struct Span {
  // The whole line to begin with. Each limit only shrinks the span, so limits can be applied in
  // any order.
  double first = 0;
  double last = 1;

  void Narrow(double a, double b) {
    first = std::max(first, std::min(a, b));
    last = std::min(last, std::max(a, b));
  }
  // Later narrowing only raises `first` and lowers `last`, so a cleared span stays empty.
  void Clear() { last = -1; }

  // A line from -2 to 2 within -1 and 1 keeps 0.25 to 0.75. Drawn the other way it yields the same
  // two fractions swapped, which Narrow puts in order.
  void KeepBetween(double start, double end, double low, double high) {
    if (start != end) {
      Narrow((low - start) / (end - start), (high - start) / (end - start));
    } else if (start < low || start > high) {
      // A line that runs along the bounds never crosses them, so it is wholly in or wholly out,
      // and dividing by its zero extent is avoided.
      Clear();
    }
  }

  // The disc is centred on the origin. The span reaches equally far to both sides of the line's
  // nearest point: from (-2, 0) to (2, 0) with radius 1, `nearest` is 0.5 and `reach` 0.25, which
  // leaves 0.25 to 0.75.
  void KeepInDisc(const glm::dvec2& start, const glm::dvec2& end, double radius) {
    const glm::dvec2 step = end - start;
    const double squaredLength = glm::dot(step, step);
    // A line without length is judged by its start alone: kept whole inside the disc, cleared
    // outside.
    const double nearest = squaredLength > 0 ? -glm::dot(start, step) / squaredLength : 0;
    const glm::dvec2 passing = start + nearest * step;
    const double squaredHalfChord = radius * radius - glm::dot(passing, passing);
    if (squaredHalfChord < 0) {
      Clear();
    } else if (squaredLength > 0) {
      const double reach = std::sqrt(squaredHalfChord / squaredLength);
      Narrow(nearest - reach, nearest + reach);
    }
  }
};

}  // namespace

void OnVisibility(Listeners& listeners, UIComponentVisibilityTarget target, std::function<void(bool)> callback) {
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(target),
      [callback = std::move(callback)](const UIComponentVisibilityEvent& event) { callback(event.IsVisible); });
}

void BigMapWatcher::Watch(BigMapSource shownFor, std::function<void()> callback) {
  // Watching again replaces the earlier watch instead of adding a second callback.
  listeners.Dispose();
  const auto refresh = [this, shownFor, callback = std::move(callback)](bool alwaysTell) {
    const bool visible = isEnabled && Services::CurrentEventValue<BigMapSourceEvent>().Source == shownFor;
    // Stored before the callback runs, so that a callback that asks IsVisible gets the new state.
    const bool changed = std::exchange(isVisible, visible) != visible;
    if ((changed || alwaysTell) && callback) callback();
  };
  OnVisibility(listeners, UIComponentVisibilityTarget::BigMapMode, [this, refresh](bool enabled) {
    isEnabled = enabled;
    refresh(true);
  });
  listeners.OnEvent<BigMapSourceEvent>([refresh] { refresh(false); });
}

MapExtentEvent EndlessExtent() {
  constexpr float kEndless = std::numeric_limits<float>::max();
  return {-kEndless, kEndless, -kEndless, kEndless};
}

float MapSurface::GroundLevel() const { return Frame().InverseTransformPoint(Place(Centre())).y; }

Vec3 KeptGeoPoint::On(const MapSurface& surface, const Location& location, bool terrain) {
  const std::optional<std::uint64_t> ground = surface.GroundVersion();
  if (!ground) {
    // Forgetting the map makes the next comparison fail, so an old point is not reused once the
    // map can tell its version again.
    map = nullptr;
    return surface.GeoToWorld(location, terrain);
  }
  const std::uint32_t content = surface.Content().TransformVersion();
  // Exact, unlike the locations' own comparison: a point a hair away is another point.
  const bool same = map == &surface && latitude == location.Latitude && longitude == location.Longitude &&
                    hasValue == location.HasValue() && onTerrain == terrain && groundVersion == *ground &&
                    contentVersion == content;
  if (same) return world;
  world = surface.GeoToWorld(location, terrain);
  map = &surface;
  latitude = location.Latitude;
  longitude = location.Longitude;
  hasValue = location.HasValue();
  onTerrain = terrain;
  groundVersion = *ground;
  // Working the point out reads the content's transform, which stays as it was.
  contentVersion = content;
  return world;
}

Vec3 MapSurface::Place(const Location& location, float height) const {
  return GeoToWorld(location, IsBig()) + Frame().TransformVector(kUp * height);
}

Vec3 MapSurface::Place(const Location& location, float height, KeptGeoPoint& kept) const {
  // Only the ground point is kept. The height is added afresh, so it may differ from call to call
  // without a new conversion.
  return kept.On(*this, location, IsBig()) + Frame().TransformVector(kUp * height);
}

bool MapSurface::Contains(const Vec3& position) const {
  // The extent is looked up once: markers ask every frame.
  const MapExtentEvent extent = Extent();
  return extent.IsWithinExtent(Frame().InverseTransformPoint(position), IsRectangle(extent));
}

std::optional<Segment> MapSurface::Clip(const Segment& line) const {
  const glm::dvec3 from = Frame().InverseTransformPoint(line.from);
  const glm::dvec3 to = Frame().InverseTransformPoint(line.to);
  Span span;
  const MapExtentEvent extent = Extent();
  if (IsRectangle(extent)) {
    span.KeepBetween(from.x, to.x, extent.MinX, extent.MaxX);
    span.KeepBetween(from.z, to.z, extent.MinZ, extent.MaxZ);
  } else {
    span.KeepInDisc({from.x, from.z}, {to.x, to.z}, MapExtentEvent::Radius);
  }
  // Equal ends still count: a line that only touches the rim gives a segment of no length.
  if (!(span.first <= span.last)) return std::nullopt;
  const auto at = [&](double fraction) { return Frame().TransformPoint(glm::mix(from, to, fraction)); };
  return Segment{at(span.first), at(span.last)};
}

std::optional<Vec3> MapSurface::Intersect(const Ray& ray) const {
  const Vec3 origin = Frame().InverseTransformPoint(ray.origin);
  const Vec3 direction = Frame().InverseTransformVector(ray.direction);
  // A multiple of the direction, which need not have unit length: from height 3 down to ground at
  // 1 with a direction of -0.5, it is 4.
  const float along = (GroundLevel() - origin.y) / direction.y;
  // A ray parallel to the ground divides by zero and gives no finite value; a negative one would
  // meet the ground behind its origin.
  if (!std::isfinite(along) || along < 0) return std::nullopt;
  const Vec3 point = Frame().TransformPoint(origin + direction * along);
  return Contains(point) ? std::optional(point) : std::nullopt;
}

}  // namespace Corvendale::Maps
