/*
 * Puts symbols on a map for the home point, the user, the drone and whatever sensors recognise,
 * and places them again when the map updates. A location marker spawns one hidden symbol and
 * remembers the last location it was told. The derived markers run the base Start before they
 * listen, because their handlers work on the symbol it makes. The sensor marker instead makes an
 * object for each recognised id, and subscribes to sensors only after an origin location has
 * arrived.
 */
#include "maps/markers/location_markers.h"

#include <utility>

#include "core/logging/logger.h"
#include "core/records/telemetry_values.h"
#include "maps/behaviours.h"
#include "services/events/calibration_events.h"
#include "services/events/drone_events.h"

namespace Corvendale::Maps {
namespace {

const Logger kLog("SensorDataMarker");

}  // namespace

using namespace Engine;

void MapLocationMarker::Start() {
  spawnedMarker = Spawn();
  spawnedMarker->SetActive(false);
  listeners += map->onUpdated.Subscribe([this] { UpdateLocation(); });
}

void MapLocationMarker::OnDestroyed() {
  // The symbol is a child of the map's content, not of this object, so it has to be destroyed
  // separately.
  if (spawnedMarker) spawnedMarker->Destroy();
}

Object& MapLocationMarker::Spawn() const {
  return Instantiate(map->Content(), Owner().Name(), [this](Object& symbol) {
    symbol.SetLocalScale(spawnScale);
    if (markerPrefab) markerPrefab(symbol);
  });
}

// A location without a value leaves the symbol where it is, shown or not, and map updates then
// pass it by until a usable one arrives.
void MapLocationMarker::OnLocationChange(const Location& location) {
  markerLocation = location;
  UpdateLocation();
  // Shown only after it has been placed, so it does not appear in the middle of the map first.
  if (spawnedMarker && location.HasValue()) spawnedMarker->SetActive(true);
}

void MapLocationMarker::UpdateLocation() {
  if (!spawnedMarker || !markerLocation.HasValue()) return;
  spawnedMarker->SetPosition(map->Place(markerLocation, yOffset));
  UpdateMarkerSize();
}

// Cancels the content's scale: with a `spawnScale` of 0.01 and the content at 4, the local scale
// is 0.0025, which is 0.01 again in the frame.
void MapLocationMarker::UpdateMarkerSize() { spawnedMarker->SetLocalScale(spawnScale / map->Scale()); }

void HomeLocationMarker::Start() {
  MapLocationMarker::Start();
  listeners.OnTelemetry<HomeLocation>([this](const HomeLocation& home) { OnLocationChange(home.Value); });
}

void PilotLocationMarker::Start() {
  MapLocationMarker::Start();
  listeners.OnEvent<UserLocationEvent>([this](const UserLocationEvent& user) { OnLocationChange(user.Location); });
}

void PilotLocationMarker::LateUpdate() {
  if (spawnedMarker) TurnLikeHead(*spawnedMarker);
}

void DroneLocationMarker::Start() {
  MapLocationMarker::Start();
  listeners.OnTelemetry<DroneLocation>([this](const DroneLocation& drone) { OnLocationChange(drone.Value); });
  listeners.OnTelemetry<DroneAttitude>(
      [this, sign = Ref(spawnedMarker->Child(0).Get<HeadingSign>())](const DroneAttitude& attitude) {
        if (!spawnedMarker) return;
        // Only the yaw is used, so the symbol stays level however the drone pitches or rolls.
        spawnedMarker->SetLocalRotation(Euler(0, static_cast<float>(attitude.Value.Yaw), 0));
        if (sign) sign->OnHeading();
      });
  listeners.OnEvent<DroneAltitudeEvent>([droneMesh = Ref(spawnedMarker->Child(0))](const DroneAltitudeEvent& altitude) {
    // Lifts the model within the symbol, which itself stays at the ground point. The symbol's
    // scale applies to the height too: 50 units at a `spawnScale` of 0.01 are 0.5 in the frame at
    // any zoom.
    if (droneMesh) droneMesh->SetLocalPosition(kUp * altitude.Value);
  });
}

void SensorDataMarker::Start() {
  listeners += map->onUpdated.Subscribe(
      [this] { spawnedMarkers.ForEach([this](std::uint64_t, const Recognised& thing) { Place(thing); }); });
  listeners.OnEvent<OriginLocationEvent>([this] {
    // Later origin events must not watch the sensors again, or each would add another set of
    // listeners.
    if (!std::exchange(hasOriginLocation, true)) WatchSensors();
  });
}

void SensorDataMarker::WatchSensors() {
  listeners.OnEntityAppear<SensorEntity>([this](const SensorEntity& sensor) {
    // A sensor pushed out ends its subscription, and the telemetry may then forget it too.
    const auto followed = followedSensors.Hear(sensor.Id);
    if (followed.pushedOut) WarnOfFirstPushOut();
    // A sensor already followed keeps the subscription it has.
    if (!followed.added) return;
    followed.value = Services::Get<ITelemetryListener2>().OnTelemetryOf<SensorRecognition>(
        sensor, [this](const SensorRecognition& recognition) { OnSensorTelemetry(recognition); });
  });
}

void SensorDataMarker::OnSensorTelemetry(const SensorRecognition& recognition) {
  // A recognition without a location is dropped whole, so a thing already drawn stays where it was
  // last seen.
  if (!recognition.Location.HasValue()) return;
  const auto heard = spawnedMarkers.Hear(recognition.Id);
  if (heard.pushedOut) WarnOfFirstPushOut();
  Recognised& thing = heard.value;
  thing.latest = recognition;
  // The kind is read only here. Later recognitions with the same id move the object but keep its
  // mesh and name.
  if (!thing.object) thing.object = SpawnMarker(recognition);
  Place(thing);
}

void SensorDataMarker::WarnOfFirstPushOut() {
  // One warning serves both limits, for as long as this marker lives.
  if (std::exchange(warnedOfPushOut, true)) return;
  kLog.Warning("More than {} sensors or {} recognitions: each new one now pushes out the one heard of longest ago",
               kMaxSensors, kMaxRecognitions);
}

Object& SensorDataMarker::SpawnMarker(const SensorRecognition& recognition) const {
  const std::string& kind = recognition.RecognizedAs;
  // Any kind other than these two, even an unknown one, gets the flying vehicle's mesh.
  const MeshPtr& mesh = kind == "human" ? humanMarker : kind == "vehicle" ? vehicleMarker : flyingVehicleMarker;
  Object& object = map->Content().AddChild(fmt::format("SensorRecognition_{}_{}", recognition.Id, kind));
  object.Add<MeshRenderer>(mesh, vehicleMaterial).clip = clippingSphere;
  return object;
}

void SensorDataMarker::Place(const Recognised& thing) const {
  // A missing, zero or negative altitude falls back to `yOffset`. Otherwise metres become frame
  // units: 30 m at 0.01 units a metre is a height of 0.3.
  const auto metres = static_cast<float>(thing.latest.AltitudeAgl.value_or(0));
  thing.object->SetPosition(
      map->Place(thing.latest.Location, metres > 0 ? metres * map->WorldRelativeScale() : yOffset));
  thing.object->SetLocalRotation(Euler(0, static_cast<float>(thing.latest.Attitude.Yaw), 0));
  thing.object->SetLocalScale(spawnScale / map->Scale());
}

void MapInitObjectEnabler::Start() {
  Show(false);
  listeners.OnEvent<OriginLocationEvent>([this] { Show(true); });
}

void MapInitObjectEnabler::Show(bool shown) {
  for (const auto& object : visibleAfterInitialize) {
    if (!object) continue;
    object->SetActive(shown);
    // Hiding and showing both return the object to its parent's origin, and so does every further
    // origin event.
    object->SetLocalPosition(kZero);
  }
}

}  // namespace Corvendale::Maps
