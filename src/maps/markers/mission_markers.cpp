/*
 * Stands a mission's waypoints over a map as numbered heads on poles and joins them with lines. A
 * mission message reaches the controller, which rebuilds the chain of markers when the list of
 * waypoints differs from the one shown; after that a marker places and sizes itself whenever its
 * map reports an update. Late in the frame the controller shifts heads that overlap in the
 * viewer's eye, always starting from the marker's own place. The remaining components animate
 * parts of a marker, scale it by distance or pick the object for its state.
 */
#include "maps/markers/mission_markers.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/logging/logger.h"
#include "core/tools/collections.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "maps/behaviours.h"
#include "maps/markers/line_to_ground.h"
#include "telemetry/providers/mission_provider.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

const Logger kLog("MissionMarkerController");

constexpr float kCheckRayHeight = 0.5F;
constexpr float kCheckRayLength = 10;
// At 60 frames a second a frame lasts about 16.7 ms, so this wait is over before the next frame.
constexpr double kCheckSecondsOnMap = 0.005;
constexpr double kCheckSecondsInWorld = 2;

constexpr float kMostJitter = 0.1F;
constexpr int kHalfTurnDeg = 180;
constexpr float kBobReach = 0.6F;
constexpr float kBobStep = 0.0003F;
constexpr float kPulseReach = 0.1F;
constexpr float kPulseStep = 0.0001F;

}  // namespace

void MissionMarker::Start() {
  HeadObject->material = headMaterial;
  if (map) mapUpdates = map->onUpdated.Subscribe([this] { UpdatePosition(); });
  UpdatePosition();
}

void MissionMarker::OnEnabled() {
  if (isOnMapRaycastLayers != LayerMask()) checking.Start(KeepChecking());
}

Task<> MissionMarker::KeepChecking() {
  co_await WaitFor(Phase::EndOfFrame);
  while (true) {
    CheckIfMarkerOnMap();
    co_await WaitSeconds(useMapBoxAsParent ? kCheckSecondsOnMap : kCheckSecondsInWorld);
  }
}

void MissionMarker::BeforeRender() {
  // The pole's own switch records what SetVisualsShown last did, so the line goes when this marker
  // is off the map. The previous marker's visibility is not considered.
  const bool hasLine = previousMarker && PoleScaler->IsActiveSelf();
  ShowSegment(*lineRenderer,
              hasLine ? std::optional<Segment>({previousMarker->Position(), Owner().Position()}) : std::nullopt);
}

void MissionMarker::UpdatePosition() {
  const Vec3 ground = map->GeoToWorld(waypoint.Location.ToLocation(), elevatedTerrain);
  if (useMapBoxAsParent) {
    // Height and size are both divided by the map's scale: 100 m at a factor of 0.001 and a map
    // scale of 2 give 0.05. The position must be set before the size, because the scale factor may
    // depend on the distance from this object to the viewer's head.
    const float height = GetAltitude() * markerAltitudeScaleFactor / map->Scale();
    Owner().SetLocalPosition(map->Content().InverseTransformPoint(ground) + kUp * height);
    SetSize(GetDistanceInformedScaleFactor() / map->Scale(), height);
  } else {
    Owner().SetPosition(ground + kUp * GetAltitude());
    SetSize(GetDistanceInformedScaleFactor(), GetAltitude());
  }
  CheckIfMarkerOnMap();
}

void MissionMarker::SetSize(float scale, float height) {
  Owner().SetLocalScale(scale);
  // The pole inherits the marker's scale, so that is divided out again: for a height of 0.1 at
  // scale 0.02 its z becomes 5, and 5 * 0.02 is 0.1. The scale must not be 0.
  PoleScaler->SetLocalScale({1, 1, height / scale});
}

float MissionMarker::GetAltitude() const {
  if (waypoint.AltitudeMode != AltitudeMode::AboveGroundLevel) return 0;
  const auto metres = static_cast<float>(waypoint.Altitude);
  // With a limit of 300, 450 m becomes 300 and -5 m becomes 0; without a limit both pass
  // unchanged.
  return maxHeightClampMeters > 0 ? std::clamp(metres, 0.0F, maxHeightClampMeters) : metres;
}

float MissionMarker::GetDistanceInformedScaleFactor() const {
  return scaleFactor * (multiplyScaleFactorByDistance ? Distance(Owner().Position(), Head().Position()) : 1);
}

void MissionMarker::CheckIfMarkerOnMap() {
  if (isOnMapRaycastLayers == LayerMask()) return;
  // Starting 0.5 above the marker and 10 long, the ray finds ground down to 9.5 below it.
  const Ray down{Owner().Position() + kUp * kCheckRayHeight, kDown};
  SetVisualsShown(Raycast(down, isOnMapRaycastLayers, kCheckRayLength).has_value());
}

void MissionMarker::SetVisualsShown(bool shown) {
  HeadObject->Owner().SetActive(shown);
  PoleScaler->SetActive(shown);
  NumberIndicator->Owner().SetActive(shown);
}

void MissionMarker::ShowIcon(Object& icon) {
  icon.SetActive(true);
  // The number is emptied and not switched off, since the next SetVisualsShown(true) would switch
  // it on again beside the icon.
  NumberIndicator->Set("");
}

void MissionMarkerController::Start() {
  OnVisibility(listeners, UIComponentVisibilityTarget::MissionWaypoints, [this](bool on) { SetVisibility(on); });
  listeners += Services::Get<Telemetry::IMissionProvider>().OnMission(
      [this](const Mission& mission) { OnMissionChange(mission); });
}

void MissionMarkerController::OnEnabled() {
  frames = Scene::Current().On(Phase::AfterLateUpdate, [this] { NudgeHeadsApart(); });
}

void MissionMarkerController::NudgeHeadsApart() {
  seenHeads.clear();
  const Vec3 eye = Head().Position();
  for (const Ref<MissionMarker>& marker : markerInstances) {
    if (!marker || !marker->HeadObject) continue;
    Object& head = marker->HeadObject->Owner();
    const auto* disc = dynamic_cast<const Graphic*>(marker->HeadObject.Get());
    if (disc == nullptr || !head.IsActiveInHierarchy()) continue;
    // The head's own place is its marker's.
    const Vec3 place = marker->Owner().Position();
    // Measured from the marker, because the head may still stand where the last frame's nudge put
    // it; otherwise the nudges would add up from frame to frame.
    const float distance = Distance(place, eye);
    if (distance < 1e-4F) continue;
    // A sign keeps the size it is read at, so its radius as seen is the same from any distance.
    const float radius = disc->size.x / 2 * ApparentScale(place, eye) / distance;
    seenHeads.push_back({&head, place, (place - eye) / distance, distance, radius, kZero});
  }

  // No pair can want more room than twice the widest radius plus the gap. The cosine falls as the
  // angle grows, but only up to half a turn, hence the cap at pi below.
  float widest = 0;
  for (const SeenHead& seen : seenHeads) widest = std::max(widest, seen.radius);
  // Most pairs lie far apart: they are passed over by the cosine alone.
  const float nearest = std::cos(std::min(2 * widest + kHeadsApart, glm::pi<float>()));
  for (std::size_t i = 0; i < seenHeads.size(); ++i) {
    for (std::size_t j = i + 1; j < seenHeads.size(); ++j) {
      SeenHead& a = seenHeads[i];
      SeenHead& b = seenHeads[j];
      const float cosine = glm::dot(a.seen, b.seen);
      if (cosine < nearest) continue;
      const float wanted = a.radius + b.radius + kHeadsApart;
      // Rounding can lift the cosine of two equal directions just above 1, where acos gives NaN.
      const float apart = std::acos(std::min(cosine, 1.0F));
      if (apart >= wanted) continue;
      // Across the line of sight to each, away from the other; heads on one line of sight stay where they are.
      const Vec3 away = b.seen - a.seen;
      // Taking away the part along the line of sight leaves a purely sideways push. For equal
      // directions nothing is left, and normalising that would give NaN.
      const Vec3 fromA = away - glm::dot(away, a.seen) * a.seen;
      const Vec3 fromB = away - glm::dot(away, b.seen) * b.seen;
      if (glm::length(fromA) < 1e-6F || glm::length(fromB) < 1e-6F) continue;
      // Both heads give way by half of what is missing. With radii of 0.03 and 0.04 between them,
      // 0.062 is wanted and each yields 0.011, below its cap of 0.015; at a distance of 10 that is
      // a shift of 0.11.
      const float each = (wanted - apart) / 2;
      a.nudge -= glm::normalize(fromA) * (std::min(each, kMostNudge * a.radius) * a.distance);
      b.nudge += glm::normalize(fromB) * (std::min(each, kMostNudge * b.radius) * b.distance);
    }
  }
  for (const SeenHead& seen : seenHeads) {
    // A head with several neighbours sums up their pushes, so the cap is applied once more to the
    // total.
    const float most = kMostNudge * seen.radius * seen.distance;
    const float length = glm::length(seen.nudge);
    if (length > 0) {
      seen.head->SetPosition(seen.place + seen.nudge * (std::min(length, most) / length));
    } else if (seen.head->LocalPosition() != kZero) {
      seen.head->SetLocalPosition(kZero);
    }
  }
}

void MissionMarkerController::OnMissionChange(const Mission& mission) {
  kLog.Info("Mission markers received mission");
  if (mission.State == MissionState::None) {
    RemoveMarkers();
    // Forgetting the list lets the same waypoints be built again when they return after a pause
    // without a mission.
    shownWaypoints.reset();
  } else if (shownWaypoints != mission.Waypoints) {  // a running mission is announced again with every status
    CreateMarkers(mission);
    shownWaypoints = mission.Waypoints;
  }
}

void MissionMarkerController::CreateMarkers(const Mission& mission) {
  RemoveMarkers();
  for (const LocationAlt& waypoint : mission.Waypoints) AddMarker(waypoint);
  MarkEnds();
}

MissionMarker& MissionMarkerController::AddMarker(const LocationAlt& waypoint) {
  const std::string number = std::to_string(markerInstances.size() + 1);
  Object& object = Instantiate(useMapBoxAsParent ? map->Content() : Owner(), "Waypoint " + number, markerPrefab);
  object.SetLayerRecursively(waypointLayer);
  if (clip) object.Add<ClipGroup>().volume = clip;

  auto& marker = object.GetOrAdd<MissionMarker>();
  marker.map = map;
  marker.waypoint = waypoint;
  marker.headMaterial = markerNormal;
  marker.scaleFactor = markerScaleFactor;
  marker.markerAltitudeScaleFactor = markerAltitudeScaleFactor;
  marker.maxHeightClampMeters = maxHeightClampMeters;
  marker.useMapBoxAsParent = useMapBoxAsParent;
  if (!markerInstances.empty() && markerInstances.back()) marker.previousMarker = markerInstances.back()->Owner();
  marker.SetWaypointIndicator(number);
  markerInstances.emplace_back(marker);
  OnMarkerAdd.Send(object);
  object.SetActive(isVisible);
  return marker;
}

void MissionMarkerController::MarkEnds() {
  if (markerInstances.empty()) return;
  MissionMarker& first = *markerInstances.front();
  // Start copies headMaterial onto the head, so both are set: the colour then holds whether Start
  // has run already or is still to come.
  first.HeadObject->material = first.headMaterial = markerStart;
  first.SetWaypointIndicatorStart();
  MissionMarker& last = *markerInstances.back();
  last.HeadObject->material = last.headMaterial = markerEnd;
  last.SetWaypointIndicatorEnd();
}

void MissionMarkerController::RemoveMarkers() {
  // The list is emptied before the signals go out, so a listener that asks for Markers() finds
  // none, and a nested call has nothing left to destroy.
  for (const auto& marker : std::exchange(markerInstances, {})) {
    if (!marker) continue;
    OnMarkerRemove.Send(marker->Owner());
    marker->Owner().Destroy();
  }
}

void MissionMarkerController::SetVisibility(bool visible) {
  isVisible = visible;
  for (const auto& marker : markerInstances) {
    if (marker) marker->Owner().SetActive(visible);
  }
}

void MissionMarkerAnimator::Start() {
  if (objectNumber == Motion::Spin) {
    const int angleDeg = std::uniform_int_distribution(-kHalfTurnDeg, kHalfTurnDeg - 1)(RandomEngine());
    Owner().SetLocalRotation(Euler(0, static_cast<float>(angleDeg), 0));
    return;
  }
  const float jitter = std::uniform_real_distribution(-kMostJitter, kMostJitter)(RandomEngine());
  // The middle lies up to 0.2 from the starting value: with a jitter of 0.05, a height of 1 gives
  // a middle of 1.1, and a bob between 0.5 and 1.7.
  middle = (objectNumber == Motion::Bob ? Owner().Position().y : Owner().LocalScale().x) + 2 * jitter;
}

void MissionMarkerAnimator::Update() {
  Object& part = Owner();
  switch (objectNumber) {
    case Motion::Spin:
      Spin(part, kUp, speedMulti * Time::Delta());
      break;
    case Motion::Bob:
      // The part moves along its own forward axis but turns round by its height, so that axis has
      // to point upwards.
      part.SetPosition(part.Position() +
                       part.Forward() * (Swing(part.Position().y, kBobReach) * speedMulti * kBobStep));
      break;
    case Motion::RingPulse:
      part.SetLocalScale(part.LocalScale() +
                         Vec3(1, 0, 1) * (Swing(part.LocalScale().x, kPulseReach) * speedMulti * kPulseStep));
      break;
  }
}

float MissionMarkerAnimator::Swing(float value, float reach) {
  // Only the limit ahead is tested, so a value that starts beyond the other one simply travels
  // back between them.
  if (isRising ? value < middle + reach : value > middle - reach) return isRising ? 1 : -1;
  isRising = !isRising;
  return 0;
}

void MissionMarkerScalerByDistance::Update() {
  if (!marker) return;
  const float factor = ScalingCurve.Evaluate(Distance(Owner().Position(), Head().Position()));
  // The marker is laid out again only when the factor changes, so a flat stretch of the curve
  // costs no update.
  if (std::exchange(marker->scaleFactor, factor) != factor) marker->UpdatePosition();
}

void WaypointMarker::UpdateState() {
  StartPointGO->SetActive(waypointState == State::StartPoint);
  EndPointGO->SetActive(waypointState == State::EndPoint);
  PastGO->SetActive(waypointState == State::Past);
  AheadGO->SetActive(waypointState == State::Ahead);
  NextGO->SetActive(waypointState == State::Next);
}

}  // namespace Corvendale::Maps
