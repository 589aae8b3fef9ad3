/*
 * Follows each reported aircraft with a filter of its own and draws the filtered state in the
 * world and on the big map. Event handlers record what arrives and set up newcomers; Update, once
 * a frame, moves each entry through its states, feeds new reports to the filter and shows the
 * result. Filters and trails hold world positions, so a movement of the map itself has to be
 * carried into them before new reports are measured on it. The walk runs over a list of pointers
 * into the map of aircraft, which must be rebuilt when entries come or go.
 */
#include "traffic/aircraft/uav_manager.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/logging/logger.h"
#include "engine/scene/frame.h"
#include "services/events/calibration_events.h"
#include "services/events/map_events.h"
#include "services/events/panel_events.h"

namespace Corvendale::Traffic {

using namespace Engine;

namespace {

const Logger kManagerLog("SafeSkyUAVManager");
const Logger kUavLog("ActiveUAV");

// How many aircraft ahead of the one being shown the walk asks for each one's own memory, then for that of its
// components, which the first step brings the places of.
constexpr std::size_t kUavsAhead = 4;
constexpr std::size_t kTargetsAhead = 2;
constexpr std::uintptr_t kCacheLine = 64;

// Compared with a squared length, so two vectors count as the same when they are less than 1e-5
// apart.
constexpr float kSameThreshold = 1e-10F;
// In world units: what the filters are not carried for, and how far the map may move under the world trails before
// they start again.
constexpr float kNegligibleMove = 1e-4F;
constexpr float kTrailRestartDistance = 10;
// A turn of the map smaller than this, in radians, is rounding; how far east the map's east is measured, in metres.
constexpr float kNegligibleTurnRad = 1e-4F;
constexpr double kEastReach = 1000;

// The angle about `up`, anticlockwise seen from above, that turns the level direction `from` into `to`.
float TurnAbout(const Vec3& up, const Vec3& from, const Vec3& to) {
  // The cross product along `up` carries the sine and the dot product the cosine, both scaled by
  // the same lengths, so the inputs need not be normalised. The result lies between -pi and pi.
  return std::atan2(glm::dot(glm::cross(from, to), up), glm::dot(from, to));
}

bool IsSame(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return glm::dot(d, d) < kSameThreshold;
}

// Into -180 to 180.
double Turn(double deg) { return std::remainder(deg, 360.0); }

}  // namespace

// The altitude is scaled like the map, so PredictedAltitude can divide by the same scale to get
// metres back.
Vec3 LocationToGameWorldPosition(const SafeSkyTrafficEvent& info, const Maps::MapSurface& map) {
  return map.GeoToWorld({info.Latitude, info.Longitude}, false) +
         map.Frame().Up() * (static_cast<float>(info.Altitude) * map.WorldRelativeScale());
}

// From here on a report corrects the filter instead of restarting it, and the manager switches the
// aircraft between Updating and Predicting.
void ActiveUAV::Initialize() {
  kUavLog.Info("Activating uav");
  initialized = true;
}

Matrix41 ActiveUAV::Measurement(const Vec3& position) const {
  return {position.x, position.y, position.z, unwrappedHeading};
}

// Measures the report in the world, derives rates from it and the one before, then feeds both to
// the filter. The previous values are overwritten last, because the climb and the turn are
// differences against them.
void ActiveUAV::Update(const Maps::MapSurface& map) {
  const Instant now = Clock::Now();
  const Vec3 position = LocationToGameWorldPosition(info, map);
  const double dt = ToSeconds(now - previousTime);
  // The short way round: from 350 to 10 degrees the difference of -340 becomes 20, so the
  // unwrapped heading runs on to 370 and the filter sees no jump at north.
  const double turn = Turn(info.HeadingDeg - previousHeading);
  unwrappedHeading = kalmanFilter ? unwrappedHeading + turn : info.HeadingDeg;

  // The course is a bearing from true north, and the map knows where that lies in the world.
  const Object& frame = map.Frame();
  const Vec3 up = frame.Up();
  const float headingRad = glm::radians(info.HeadingDeg);
  // At 90 degrees the sine is 1 and the cosine 0, which leaves the frame's right: right is east
  // and forward is north.
  const Vec3 course = frame.TransformDirection(kRight) * std::sin(headingRad) +
                      frame.TransformDirection(kForward) * std::cos(headingRad);
  Vec3 velocity = course * (static_cast<float>(info.GroundSpeed) * map.WorldRelativeScale());
  double headingRate = 0;
  // On the first report, or when no time has passed, the climb and turn rates stay zero and
  // nothing is divided by zero.
  if (dt > 0 && previousPosition) {
    // The level part comes from the reported speed, so only the climb is taken from the two
    // positions: 10 units higher after 2 seconds adds 5 units a second along `up`.
    velocity += up * (glm::dot(position - *previousPosition, up) / static_cast<float>(dt));
    headingRate = turn / dt;
  }
  const Matrix41 rates{velocity.x, velocity.y, velocity.z, headingRate};
  // Until it is shown, the filter starts again at each report: from anywhere else it would close only part of the way.
  if (kalmanFilter && initialized) {
    kalmanFilter->Update(Measurement(position), rates);
  } else {
    kalmanFilter.emplace(Measurement(position), rates);
  }
  // Also the sign to the manager that the first report has been taken.
  previousPosition = position;
  previousTime = now;
  previousHeading = info.HeadingDeg;
  previousLatitude = info.Latitude;
  previousLongitude = info.Longitude;
  previousAltitude = info.Altitude;
  previousInstant = info.Instant;
}

bool ActiveUAV::HasNewReport() const {
  return info.Latitude != previousLatitude || info.Longitude != previousLongitude ||
         info.Altitude != previousAltitude || info.HeadingDeg != previousHeading;
}

// Before there is a filter this falls back to the last measured position, and to zero if there is
// none.
Vec3 ActiveUAV::FilteredPosition() const {
  if (!kalmanFilter) return previousPosition.value_or(kZero);
  const Matrix41& state = kalmanFilter->GetState();
  return {static_cast<float>(state(0)), static_cast<float>(state(1)), static_cast<float>(state(2))};
}

// Positions turn about `from` and shift to `to`, while the velocity only turns, since a shift does
// not change it. The previous position moves too, or the next report's climb would include the
// map's own movement.
void ActiveUAV::Move(const Vec3& from, const Vec3& to, const Quat& turn) {
  const auto moved = [&](const Vec3& position) { return to + turn * (position - from); };
  if (previousPosition) previousPosition = moved(*previousPosition);
  if (!kalmanFilter) return;
  const Matrix41& state = kalmanFilter->GetState();
  const Matrix41& rates = kalmanFilter->GetVelocity();
  // Worked out before the filter is replaced, because the old state is gone once the new filter is
  // built.
  const Vec3 position = moved({state(0), state(1), state(2)});
  const Vec3 velocity = turn * Vec3(rates(0), rates(1), rates(2));
  // The course, a bearing from true north, stays: north turns with the map.
  kalmanFilter.emplace(Matrix41{position.x, position.y, position.z, state(3)},
                       Matrix41{velocity.x, velocity.y, velocity.z, rates(3)});
}

Vec3 ActiveUAV::FilteredVelocity() const {
  if (!kalmanFilter) return kZero;
  const Matrix41& velocity = kalmanFilter->GetVelocity();
  return {static_cast<float>(velocity(0)), static_cast<float>(velocity(1)), static_cast<float>(velocity(2))};
}

void ActiveUAV::Prefetch() const {
  const auto start = reinterpret_cast<std::uintptr_t>(this);
  for (std::uintptr_t line = start & ~(kCacheLine - 1); line < start + sizeof(ActiveUAV); line += kCacheLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(line));
  }
}

void ActiveUAV::Predict(float deltaSeconds) {
  if (kalmanFilter) kalmanFilter->Predict(deltaSeconds);
}

int ActiveUAV::PredictedAltitude(const Maps::MapSurface& map) const {
  if (!kalmanFilter) return info.Altitude;
  // The content lies in the frame's horizontal plane, wherever it has slid.
  const float height = glm::dot(FilteredPosition() - map.Content().Position(), map.Frame().Up());
  return static_cast<int>(std::nearbyint(height / map.WorldRelativeScale()));
}

// Starts from a copy of the report, so whatever the filter does not track, such as the id and the
// ground speed, stays as reported.
SafeSkyTrafficEvent ActiveUAV::Predicted(const Maps::MapSurface& map) const {
  SafeSkyTrafficEvent predicted = info;
  if (!kalmanFilter) return predicted;
  const Location location = map.WorldToGeo(FilteredPosition());
  predicted.Latitude = location.Latitude;
  predicted.Longitude = location.Longitude;
  predicted.Altitude = PredictedAltitude(map);
  // fmod keeps the sign of its input, hence the correction below: 730 becomes 10, while -10 stays
  // -10 and then becomes 350.
  const double heading = std::fmod(kalmanFilter->GetState()(3), 360.0);
  predicted.HeadingDeg = static_cast<float>(heading < 0 ? heading + 360 : heading);
  return predicted;
}

std::optional<Vec3> Visualizer::SignPlace() const { return signs && sign ? signs->PlaceOf(*sign) : std::nullopt; }

std::string Visualizer::SignText() const { return signs && sign ? signs->TextOf(*sign) : std::string(); }

std::optional<Vec3> Visualizer::SpeedLineEnd() const {
  // A place was found, so `signs` and `sign` are both set and can be used without another check.
  if (!SignPlace()) return std::nullopt;
  return signs->LineEndOf(*sign);
}

void Visualizer::PrefetchTargets() const { trailDrawer.Prefetch(); }

// Runs in each frame in which an aircraft is shown while the big map is hidden, so it has to do
// nothing when there are no markers. CleanUp comes first because the marker belongs to the object
// that is then destroyed.
void Visualizer::RemoveBigMapMarkers() {
  if (mapMarker) {
    mapMarker->CleanUp();
    mapMarker->Owner().Destroy();
  }
  if (mapMarkerSmooth) {
    mapMarkerSmooth->CleanUp();
    mapMarkerSmooth->Owner().Destroy();
  }
}

void Visualizer::Destroy() {
  RemoveBigMapMarkers();
  if (instance) instance->Destroy();
  if (smoothInstance) smoothInstance->Destroy();
  if (signs && sign) signs->Remove(*sign);
  // Without its handle, a second call cannot remove the sign again.
  sign.reset();
}

// Null if the id is not tracked. The pointer leads into the map entry and is valid until that
// aircraft is erased.
const Visualizer* SafeSkyUAVManager::Find(const std::string& id) const {
  const auto found = activeUavs.find(id);
  return found == activeUavs.end() ? nullptr : &found->second.visualizer;
}

void SafeSkyUAVManager::Start() {
  listeners.OnEvent<TrueNorthDegEvent>([this](const TrueNorthDegEvent& north) { hasTrueNorth = north.HasValue; });
  listeners.OnEvent<SafeSkyTrafficEvent>([this](const SafeSkyTrafficEvent& event) {
    if (event.HasValue) Track(event);
  });
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(UIComponentVisibilityTarget::BigMapMode),
      [this](const UIComponentVisibilityEvent& bigMap) { isBigMapVisible = bigMap.IsVisible; });
  // Empties only the trails of the big map's markers; those in the world belong to `trailDrawer`
  // and are left as they are.
  listeners.OnEvent<MapZoomEvent>([this] {
    for (auto& [id, uav] : activeUavs) {
      const Visualizer& visualizer = uav.visualizer;
      if (visualizer.mapMarkerSmooth && visualizer.mapMarkerSmooth->Trail())
        visualizer.mapMarkerSmooth->Trail()->Clear();
    }
  });
}

// For a known aircraft only the report and its time of arrival are replaced. Several reports
// between two frames thus leave just the last one for Update to compare and feed.
void SafeSkyUAVManager::Track(const SafeSkyTrafficEvent& event) {
  if (auto found = activeUavs.find(event.Id); found != activeUavs.end()) {
    found->second.lastReceived = Clock::Now();
    found->second.info = event;
    return;
  }
  kManagerLog.Info("New UAV detected: {}", event.Id);
  ActiveUAV uav(event);
  Visualizer& visualizer = uav.visualizer;
  visualizer.instance = Instantiate(Reported(), "UAV " + event.Id, UAVTemplate);
  visualizer.smoothInstance = Instantiate(parent ? *parent : Owner(), "Smoothed UAV " + event.Id, UAVSmoothTemplate);
  visualizer.instance->SetActive(false);
  visualizer.smoothInstance->SetActive(false);
  // Show gives this trail its world positions and steps it. It stays disabled until the aircraft
  // is first shown.
  if (auto* trail = visualizer.smoothInstance->GetInChildren<TrailDrawer>()) {
    trail->map = worldSizeMap;
    trail->SetDirectPositioningMode(true);
    trail->treshold = 10;
    trail->stepsItself = false;
    trail->SetEnabled(false);
    visualizer.trailDrawer = *trail;
  }
  if (signs) {
    visualizer.signs = signs;
    visualizer.sign = signs->Add();
  }
  // The local entry is moved away here, so all set-up through `visualizer` has to come before
  // this.
  activeUavs.emplace(event.Id, std::move(uav));
  hasNewcomers = true;
}

// Pointers to the entries of a std::map survive insertions and the erasing of other entries, but
// not the erasing of their own, so the list has to be made again after each removal.
void SafeSkyUAVManager::ListInOrder() {
  inOrder.clear();
  for (auto& entry : activeUavs) inOrder.push_back(&entry);
}

Object& SafeSkyUAVManager::Reported() {
  if (!reported) {
    reported = (parent ? *parent : Owner()).AddChild("Reported UAVs");
    reported->SetActive(showGhost);
  }
  return *reported;
}

void SafeSkyUAVManager::Update() {
  if (reported) reported->SetActive(showGhost);
  // Until the map can be used nothing is walked, but Track goes on storing reports.
  if (!hasTrueNorth || !worldSizeMap || !worldSizeMap->Tiles().IsCreated()) return;
  // Has to come before the walk, so that the filters already stand in the map's present world when
  // reports measured there reach them.
  FollowTheMap();
  const Instant now = Clock::Now();
  const auto timeout = std::chrono::milliseconds(timeoutMs);
  if (std::exchange(hasNewcomers, false)) ListInOrder();
  const std::size_t count = inOrder.size();
  // The loop asks four places ahead, so the first four entries need asking for here: with ten
  // aircraft this takes 0 to 3, and the first step asks for 4.
  for (std::size_t i = 0; i < count && i < kUavsAhead; ++i) inOrder[i]->second.Prefetch();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kUavsAhead < count) inOrder[i + kUavsAhead]->second.Prefetch();
    if (i + kTargetsAhead < count) inOrder[i + kTargetsAhead]->second.visualizer.PrefetchTargets();
    auto* entry = inOrder[i];
    const std::string& id = entry->first;
    ActiveUAV& uav = entry->second;
    Visualizer& visualizer = uav.visualizer;
    // Whatever it has shown so far, an aircraft that has gone quiet goes.
    if (now > uav.lastReceived + timeout) {
      uav.state = UAVState::TimedOut;
    } else if (!uav.previousPosition) {
      uav.state = UAVState::GatheringInitialData;
      // This copies the report into the previous values, so the gathering case below finds nothing
      // new in the same frame and waits for a further report.
      uav.Update(*worldSizeMap);
    } else if (uav.initialized) {
      // Aircraft not yet initialized skip this and keep the state that the last frame left them
      // in.
      uav.state = uav.HasNewReport() ? UAVState::Updating : UAVState::Predicting;
    }
    switch (uav.state) {
      case UAVState::Initializing:
        uav.Initialize();
        visualizer.instance->SetActive(showGhost);
        visualizer.smoothInstance->SetActive(true);
        // Its trail starts with it.
        if (visualizer.trailDrawer) visualizer.trailDrawer->SetEnabled(true);
        Show(uav);
        break;
      case UAVState::GatheringInitialData:
        // A later report that says the same starts it too, or an aircraft that hovers would never be shown.
        if (uav.HasNewReport() || uav.HasLaterReport()) {
          // Takes effect in the next frame, as the switch has already chosen its case. The filter
          // restarts at this second report, now with climb and turn rates from the two.
          uav.state = UAVState::Initializing;
          uav.Update(*worldSizeMap);
        }
        break;
      case UAVState::Updating:
        uav.Update(*worldSizeMap);
        visualizer.instance->SetPosition(LocationToGameWorldPosition(uav.info, *worldSizeMap));
        Show(uav);
        break;
      case UAVState::Predicting:
        Show(uav);
        break;
      case UAVState::TimedOut:
        visualizer.Destroy();
        // Copies the id, which is needed after the walk: erasing at once would leave a dangling
        // pointer in `inOrder`, and `id` itself refers to the key that goes.
        markedForDeath.push_back(id);
        break;
    }
  }
  if (markedForDeath.empty()) return;
  for (const std::string& id : markedForDeath) activeUavs.erase(id);
  markedForDeath.clear();
  ListInOrder();
}

void SafeSkyUAVManager::Show(ActiveUAV& uav) {
  Visualizer& visualizer = uav.visualizer;
  // Comes first, so that the place, velocity and altitude read below are those of this frame.
  uav.Predict(Time::Delta());
  const Vec3 velocity = uav.FilteredVelocity();
  const Vec3 position = uav.FilteredPosition();
  if (showGhost && !IsSame(velocity, kZero)) {
    // A zero velocity has no direction to look along, hence the check above. In a nearly vertical
    // flight the world's up is almost parallel to the direction and cannot fix the roll, so
    // forward takes its place.
    visualizer.instance->SetRotation(
        LookRotation(velocity, std::abs(glm::normalize(velocity).y) > 0.999F ? kForward : kUp));
  }
  if (AircraftSigns* shown = visualizer.signs.Get(); shown != nullptr && visualizer.sign) {
    shown->Place(*visualizer.sign, position, position + velocity * speedStretchFactor);
    const int altitude = uav.PredictedAltitude(*worldSizeMap);
    // Formats a text only when the whole metres change. The empty value before the first frame
    // differs from every number, so the first text is always set.
    if (std::exchange(visualizer.shownAltitude, altitude) != altitude) {
      shown->SetText(*visualizer.sign, fmt::format("{} m", altitude));
    }
  }
  if (TrailDrawer* trail = visualizer.trailDrawer.Get()) {
    // The position goes in before the step, which would otherwise measure the move from the last
    // frame's place.
    trail->UpdatePosition(position);
    if (trail->IsActiveAndEnabled()) trail->Step();
  }
  ShowOnBigMap(uav);
}

// Compares where the last frame's centre lies in the world now with where it lay then. Because the
// place on the ground is the same, a pan does not count as a movement. The first call has no
// anchor and only records one.
void SafeSkyUAVManager::FollowTheMap() {
  const Location centre = worldSizeMap->Centre();
  // Which way east lies in the world from a place on the map.
  const auto eastOf = [this](const Location& place, const Vec3& at) {
    const Location east = LocationCartesian(kEastReach, 0, place.ToMercator()).ToLocation();
    return glm::normalize(worldSizeMap->GeoToWorld(east, false) - at);
  };
  if (mapAnchor.HasValue()) {
    // A new origin, the ground measured under the map or a new true north moves every world position.
    const Vec3 anchorNow = worldSizeMap->GeoToWorld(mapAnchor, false);
    const Vec3 moved = anchorNow - mapAnchorPosition;
    const Vec3 up = worldSizeMap->Frame().Up();
    const float turnRad = TurnAbout(up, mapAnchorEast, eastOf(mapAnchor, anchorNow));
    const bool turned = std::abs(turnRad) > kNegligibleTurnRad;
    if (turned || glm::length(moved) > kNegligibleMove) {
      // Without a real turn the identity is used, so rounding does not creep into the velocities.
      const Quat turn = turned ? glm::angleAxis(turnRad, up) : kIdentity;
      for (auto& [id, uav] : activeUavs) uav.Move(mapAnchorPosition, anchorNow, turn);
      // Sums up as a vector: two moves of 6 units the same way make 12 and restart the trails,
      // while 6 there and 6 back cancel out.
      trailDrift += moved;
    }
    // The trails so far would stand where the aircraft no longer were.
    if (turned || glm::length(trailDrift) > kTrailRestartDistance) {
      for (auto& [id, uav] : activeUavs) {
        if (uav.visualizer.trailDrawer) uav.visualizer.trailDrawer->Clear();
      }
      trailDrift = kZero;
    }
  }
  mapAnchor = centre;
  // Measured anew, since the centre may by now be another place than the old anchor.
  mapAnchorPosition = worldSizeMap->GeoToWorld(centre, false);
  mapAnchorEast = eastOf(centre, mapAnchorPosition);
}

// Markers are made in the first frame that needs them. The plain one gets the raw report, the
// smooth one the predicted state.
void SafeSkyUAVManager::ShowOnBigMap(ActiveUAV& uav) {
  Visualizer& visualizer = uav.visualizer;
  if (!isBigMapVisible || !bigMap) {
    visualizer.RemoveBigMapMarkers();
    return;
  }
  const SafeSkyTrafficEvent predicted = uav.Predicted(*worldSizeMap);
  if (showGhost && !visualizer.mapMarker && markerTemplate) {
    auto& marker = Owner().AddChild("Big map UAV " + uav.info.Id).Add<SafeSkyMapMarker>();
    marker.markerPrefab = markerTemplate;
    marker.Initialize(*bigMap, uav.info);
    visualizer.mapMarker = marker;
  }
  if (!visualizer.mapMarkerSmooth && markerSmoothTemplate) {
    Object& holder = Owner().AddChild("Big map smoothed UAV " + uav.info.Id);
    markerSmoothTemplate(holder);
    if (auto* marker = holder.Get<SafeSkyMapMarkerSmooth>()) {
      marker->Initialize(*bigMap, predicted);
      visualizer.mapMarkerSmooth = *marker;
    }
  }
  if (showGhost && visualizer.mapMarker) visualizer.mapMarker->UpdateMarkerPosition(uav.info);
  if (visualizer.mapMarkerSmooth) visualizer.mapMarkerSmooth->UpdateMarkerPosition(predicted);
}

void SafeSkyUAVManager::OnDisabled() {
  for (auto& [id, uav] : activeUavs) uav.visualizer.Destroy();
  // Their objects are gone; their next reports start them afresh.
  activeUavs.clear();
  // Its pointers led into the entries just cleared.
  inOrder.clear();
}

void SafeSkyUAVManager::OnDestroyed() {
  // Goes first, so that no report can add an aircraft after the clean-up.
  listeners.Dispose();
  OnDisabled();
}

}  // namespace Corvendale::Traffic
