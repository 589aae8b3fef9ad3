#include "traffic/aircraft/traffic_markers.h"

#include <algorithm>
#include <cmath>

#include "core/logging/logger.h"
#include "engine/scene/frame.h"
#include "engine/scene/parallel_job.h"
#include "maps/behaviours.h"
#include "services/events/map_events.h"

namespace Corvendale::Traffic {

using namespace Engine;

namespace {

const Logger kLog("SafeSkyMapMarkerSmooth");

constexpr Vec3 kLowLabel{0, 6, 0};
constexpr Vec3 kHighLabel{-4, -4, 0};
constexpr int kHighAltitude = 1000;
// Of the label's text, to the marker's spawn scale.
constexpr float kLabelTextScale = 5;
constexpr std::size_t kPointsPerBatch = 64;

}  // namespace

void TrailDrawer::Start() {
  jobInput.resize(1);
  jobOutput.resize(1);
  if (map) mapUpdates = map->onUpdated.Subscribe([this] { UpdateLineRenderer(); });
  UpdateLineRenderer();
}

void TrailDrawer::UpdateLocation(const SafeSkyTrafficEvent& info) {
  latestLocation = {info.Latitude, info.Longitude, info.Altitude};
  initialized = true;
}

void TrailDrawer::UpdatePosition(const Vec3& position) {
  latestPosition = position;
  initialized = true;
}

void TrailDrawer::Clear() {
  positionQueue.clear();
  pointQueue.clear();
  birthTimeQueue.clear();
  oldestBirth = kNoPoint;
  newestBirth = kNoPoint;
  UpdateLineRenderer();
}

void TrailDrawer::Update() {
  if (!stepsItself) return Skip(Phase::Update);
  Step();
}

void TrailDrawer::Step() {
  if (!HasStarted()) return;
  const double now = Time::Now();
  const bool grows = initialized && HasMovedOn();
  // Every point that has outlived its time goes, however long the frames before took. While the trail grows steadily,
  // it goes with the next point, so that the line is remade once for each point rather than twice; it waits no longer
  // than twice the time that the last point took to come.
  std::size_t expired = 0;
  std::size_t dropped = 0;
  if (oldestBirth + timeToLiveSeconds < now && (grows || !(now - newestBirth < kMostWaits * spacing))) {
    while (expired < birthTimeQueue.size() && birthTimeQueue[expired] + timeToLiveSeconds < now) ++expired;
    birthTimeQueue.erase(birthTimeQueue.begin(), birthTimeQueue.begin() + static_cast<std::ptrdiff_t>(expired));
    oldestBirth = birthTimeQueue.empty() ? kNoPoint : birthTimeQueue.front();
    if (birthTimeQueue.empty()) newestBirth = kNoPoint;
    const auto drop = [expired](auto& queue) {
      const std::size_t count = std::min(expired, queue.size());
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
      return count;
    };
    dropped = useDirectPositioning ? drop(positionQueue) : drop(pointQueue);
  }
  if (grows) {
    previousPoint = useDirectPositioning ? latestPosition : root->Position();
    if (useDirectPositioning) {
      positionQueue.push_back(latestPosition);
    } else {
      pointQueue.push_back(latestLocation);
      newestPlace = Location(latestLocation.lat, latestLocation.lon).ToMercator();
    }
    birthTimeQueue.push_back(now);
    if (birthTimeQueue.size() == 1) oldestBirth = now;
    // A first point has nothing to wait for.
    spacing = birthTimeQueue.size() > 1 ? now - newestBirth : 0;
    newestBirth = now;
  }
  if (expired > 0 || grows) UpdateLineRenderer(dropped, grows);
}

bool TrailDrawer::HasMovedOn() const {
  if (useDirectPositioning) return !previousPoint || Distance(latestPosition, *previousPoint) > treshold;
  if (!root) return false;
  if (!useRelativeScale || !map) return !previousPoint || Distance(root->Position(), *previousPoint) > treshold;
  // On a map of a few hundred metres across, ten world units would be many kilometres: there the threshold is metres of
  // ground from the last point's place, which neither the map's zoom and scale nor a drag of it change.
  if (pointQueue.empty()) return true;
  const LocationCartesian offset = Location(latestLocation.lat, latestLocation.lon).ToLocationCartesian(newestPlace);
  return std::hypot(offset.Easting, offset.Northing, latestLocation.alt - pointQueue.back().alt) > treshold;
}

void TrailDrawer::LateUpdate() {
  // After a drag has moved the map in this frame. World positions stay where they are.
  if (useDirectPositioning) return Skip(Phase::LateUpdate);
  FollowTheMap();
}

void TrailDrawer::FollowTheMap() {
  if (!map || !lineRenderer || shownVersion == 0) return;
  const Mat4 content = map->Content().LocalToWorld();
  if (content == shownMap) return;
  LinePoints& points = lineRenderer->points;
  if (points.Version() != shownVersion) return UpdateLineRenderer();
  // The same as laying every place again, while the map only moves and turns.
  const Mat4 move = content * glm::inverse(shownMap);
  for (std::size_t i = 0; i < points.size(); ++i) points.Set(i, Vec3(move * Vec4(points[i], 1)));
  shownVersion = points.Version();
  shownMap = content;
}

Vec3 TrailDrawer::ToWorld(const Location3D& point) const {
  const float perMetre = useRelativeScale ? map->WorldRelativeScale() : 1;
  return map->GeoToWorld({point.lat, point.lon}, false) + map->Frame().Up() * perMetre * static_cast<float>(point.alt);
}

void TrailDrawer::UpdateLineRenderer(std::size_t dropped, bool added) {
  if (!initialized || !lineRenderer) return;
  LinePoints& points = lineRenderer->points;
  // A line that still holds what it was given last only loses its first points and gains the last: world positions
  // stay, and so do places on a map that has neither been redrawn, which lays them all again, nor moved.
  const std::size_t count = useDirectPositioning ? positionQueue.size() : pointQueue.size();
  const bool unchanged = points.Version() == shownVersion && dropped <= points.size() &&
                         points.size() - dropped + (added ? 1 : 0) == count &&
                         (useDirectPositioning || (map && map->Content().LocalToWorld() == shownMap));
  if (!unchanged) return UpdateLineRenderer();
  points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(dropped));
  if (added) points.push_back(useDirectPositioning ? positionQueue.back() : ToWorld(pointQueue.back()));
  shownVersion = points.Version();
}

void TrailDrawer::UpdateLineRenderer() {
  if (!initialized || !lineRenderer) return;
  LinePoints& points = lineRenderer->points;
  if (useDirectPositioning) {
    points.assign(positionQueue.begin(), positionQueue.end());
    shownVersion = points.Version();
    return;
  }
  // Places on the map, which may have moved since they were last shown. They are laid on it in batches on the job
  // workers, into arrays that only grow, to twice what they must hold, so that a redraw allocates nothing.
  shownVersion = 0;
  if (!map) return points.clear();
  const std::size_t count = pointQueue.size();
  if (count > jobInput.size()) {
    jobInput = std::vector<Location3D>(2 * count);
    jobOutput = std::vector<Vec3>(2 * count);
  }
  std::ranges::copy(pointQueue, jobInput.begin());
  if (count > 0) {
    // The first on this thread, which also brings the map's transforms up to date before the workers read them.
    jobOutput[0] = ToWorld(jobInput[0]);
    const Vec3 perMetre = map->Frame().Up() * (useRelativeScale ? map->WorldRelativeScale() : 1);
    const Maps::MapSurface& surface = *map;
    ParallelFor(count - 1, kPointsPerBatch, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin + 1; i < end + 1; ++i) {
        const Location3D& point = jobInput[i];
        jobOutput[i] = surface.GeoToWorld({point.lat, point.lon}, false) + perMetre * static_cast<float>(point.alt);
      }
    });
  }
  points.assign(jobOutput.begin(), jobOutput.begin() + static_cast<std::ptrdiff_t>(count));
  shownVersion = points.Version();
  shownMap = map->Content().LocalToWorld();
}

void SafeSkyMapMarker::Start() {
  listeners += map->onUpdated.Subscribe([this] { UpdateLocation(); });
}

void SafeSkyMapMarker::Initialize(Maps::MapSurface& surface, const SafeSkyTrafficEvent& event) {
  map = surface;
  info = event;
  spawnedMarker = Spawn();
  UpdateLocation();
  spawnedMarker->SetActive(true);
}

void SafeSkyMapMarker::UpdateMarkerPosition(const SafeSkyTrafficEvent& event) {
  info = event;
  UpdateLocation();
}

void SafeSkyMapMarker::UpdateLocation() {
  if (!spawnedMarker || !map) return;
  const Vec3 up = map->Frame().Up();
  spawnedMarker->SetPosition(map->GeoToWorld({info.Latitude, info.Longitude}, false) +
                             up * (static_cast<float>(info.Altitude) * map->WorldRelativeScale()));
  spawnedMarker->SetLocalRotation(Euler(0, info.HeadingDeg, 0));
  UpdateMarkerSize();
}

void SafeSkyMapMarker::CleanUp() {
  if (spawnedMarker) spawnedMarker->Destroy();
}

void SafeSkyMapMarkerSmooth::Initialize(Maps::MapSurface& surface, const SafeSkyTrafficEvent& event) {
  map = surface;
  info = event;
  listeners.OnEvent<MapZoomEvent>([this] {
    if (trailDrawer) trailDrawer->Clear();
  });
  spawnedMarker = Spawn();
  if (Object* speed = spawnedMarker->Find(nameOfSpeedIndicator); speed != nullptr && speed->Get<LineRenderer>()) {
    speedIndicator = *speed;
    speed->SetActive(true);
  } else {
    kLog.Error("The speed indicator {} was not found in the template", nameOfSpeedIndicator);
  }
  // It draws nothing until it has a first place, and is switched on with it.
  if (auto* trail = spawnedMarker->GetInChildren<TrailDrawer>()) {
    trailDrawer = *trail;
    trail->map = map;
    trail->SetEnabled(false);
  } else {
    kLog.Error("The trail drawer was not found in the template");
  }
  if (auto* label = spawnedMarker->GetInChildren<Maps::BillBoardTextSpawner>()) {
    billboardTextSpawner = *label;
    label->Owner().SetLocalPosition(kHighLabel);
    if (auto* text = label->Owner().GetInChildren<Text>()) {
      tmp = *text;
      text->Owner().SetLocalScale(spawnScale * kLabelTextScale);
    } else {
      kLog.Error("The label text was not found in the template");
    }
  } else {
    kLog.Error("The label parent was not found in the template");
  }
  UpdateMarkerPosition(event);
  spawnedMarker->SetActive(true);
}

void SafeSkyMapMarkerSmooth::UpdateMarkerPosition(const SafeSkyTrafficEvent& event) {
  info = event;
  if (tmp) tmp->Set(fmt::format("{} m", event.Altitude));
  if (billboardTextSpawner)
    billboardTextSpawner->Owner().SetLocalPosition(event.Altitude < kHighAltitude ? kLowLabel : kHighLabel);
  if (trailDrawer) trailDrawer->UpdateLocation(event);
  UpdateLocation();
}

void SafeSkyMapMarkerSmooth::UpdateLocation() {
  SafeSkyMapMarker::UpdateLocation();
  if (!spawnedMarker) return;
  if (trailDrawer) trailDrawer->SetEnabled(true);
  if (speedIndicator) {
    const Vec3 scale = speedIndicator->LocalScale();
    speedIndicator->SetLocalScale({scale.x, scale.y, speedStretchFactor * static_cast<float>(info.GroundSpeed)});
  }
}

}  // namespace Corvendale::Traffic
