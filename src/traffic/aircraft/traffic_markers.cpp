#include "traffic/aircraft/traffic_markers.h"

#include "core/logging/logger.h"
#include "engine/scene/frame.h"
#include "services/events/map_events.h"

namespace Corvendale::Traffic {

using namespace Engine;

namespace {

const Logger kLog("SafeSkyMapMarkerSmooth");

constexpr Vec3 kLowLabel{0, 6, 0};
constexpr Vec3 kHighLabel{-4, -4, 0};
constexpr int kHighAltitude = 1000;

}  // namespace

void TrailDrawer::Start() {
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
  UpdateLineRenderer();
}

void TrailDrawer::Update() {
  const double now = Time::Now();
  bool changed = false;
  if (!birthTimeQueue.empty() && birthTimeQueue.front() + timeToLiveSeconds < now) {
    birthTimeQueue.pop_front();
    if (useDirectPositioning) {
      if (!positionQueue.empty()) positionQueue.pop_front();
    } else if (!pointQueue.empty()) {
      pointQueue.pop_front();
    }
    changed = true;
  }
  if (initialized && root) {
    const Vec3 at = root->Position();
    if (!previousPoint || Distance(at, *previousPoint) > treshold) {
      previousPoint = at;
      if (useDirectPositioning) {
        positionQueue.push_back(latestPosition);
      } else {
        pointQueue.push_back(latestLocation);
      }
      birthTimeQueue.push_back(now);
      changed = true;
    }
  }
  if (changed) UpdateLineRenderer();
}

Vec3 TrailDrawer::ToWorld(const Location3D& point) const {
  const float perMetre = useRelativeScale ? map->WorldRelativeScale() : 1;
  return map->GeoToWorld({point.lat, point.lon}, false) +
         map->Frame().Up() * (static_cast<float>(point.alt) * perMetre);
}

void TrailDrawer::UpdateLineRenderer() {
  if (!initialized || !lineRenderer) return;
  auto& points = lineRenderer->points;
  points.clear();
  if (useDirectPositioning) {
    points.assign(positionQueue.begin(), positionQueue.end());
  } else if (map) {
    for (const Location3D& point : pointQueue) points.push_back(ToWorld(point));
  }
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
  if (auto* trail = spawnedMarker->GetInChildren<TrailDrawer>()) {
    trailDrawer = *trail;
    trail->map = map;
    trail->SetEnabled(false);
  } else {
    kLog.Error("The trail drawer was not found in the template");
  }
  if (Object* label = spawnedMarker->Find("Label")) {
    billboardTextSpawner = *label;
    label->SetLocalPosition(kHighLabel);
    if (auto* text = label->GetInChildren<Text>()) {
      tmp = *text;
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
    billboardTextSpawner->SetLocalPosition(event.Altitude < kHighAltitude ? kLowLabel : kHighLabel);
  UpdateLocation();
  if (trailDrawer) trailDrawer->UpdateLocation(event);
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
