/*
 * Keeps a drone's marker on the front map and its model in the world in step with telemetry. Most
 * listeners only store what they hear, and Update turns the stored values into positions once a
 * frame. In the world, Update feeds new readings to the filters unless the source is Direct, picks
 * a point, and places the object, the holder and the aim. BeforeRender then restores the heights
 * if the map has moved since.
 */
#include "maps/visualisers/drone_visualisers.h"

#include "services/demo_gate.h"
#include "services/events/calibration_events.h"
#include "services/events/drone_events.h"
#include "services/motion_vectors.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

constexpr float kHighestMarkerMetres = 1e6F;
constexpr float kSmoothSeconds = 0.3F;

}  // namespace

template <class Base>
void DroneEntityVisualiser<Base>::Initialise(const Uuid& entityId, MapSurface& surface) {
  indicatorInstance = this->Owner().template Get<IDistancelineIndicator>();
  // The cast goes from the interface to the component behind it, so that the Ref can watch its
  // life. Without an indicator it gives null.
  indicatorPart = dynamic_cast<Component*>(indicatorInstance);
  if (indicatorInstance != nullptr) indicatorInstance->Initialise(entityId, surface);
  infoManager->Initialise(entityId, entityId);
  Base::Initialise(entityId, surface);
  this->template OnOwn<IsFlying>([this](const IsFlying& flying) { isFlying = flying.Value; });
  this->template OnOwn<AltitudeAgl>([this](const AltitudeAgl& height) { altitudeInstant = height; });
  this->template FollowLocation<DroneLocation>();
}

template class DroneEntityVisualiser<SmallMapEntityVisualiser>;
template class DroneEntityVisualiser<WorldSizeEntityVisualiser>;

void SmallMapDroneEntityVisualiser::Initialise(const Uuid& entityId, MapSurface& surface) {
  DroneEntityVisualiser::Initialise(entityId, surface);
  OnOwn<DroneAttitude>([this](const DroneAttitude& attitude) {
    marker->SetLocalRotation(ToQuaternion(attitude.Value));
    if (heading) heading->OnHeading();
  });
  OnOwn<HomeLocation>([this](const HomeLocation& home) { homeLocation = home.Value; });
}

// Height and flight reports only store their values, so the marker is placed anew each frame to
// follow them even when no new location arrives.
void SmallMapDroneEntityVisualiser::Update() {
  if (IsPlaced()) UpdateLocation();
}

void SmallMapDroneEntityVisualiser::UpdateLocation() {
  SmallMapEntityVisualiser::UpdateLocation();
  // In flight, a reading of -3 m leaves the marker at the object, and 50 m lifts it by 50 times
  // MetreUp().
  marker->SetPosition(Owner().Position() + MetreUp() * std::clamp(Altitude(), 0.0F, kHighestMarkerMetres));
}

void SmallMapDroneEntityVisualiser::CheckIfOnMap() {
  SmallMapEntityVisualiser::CheckIfOnMap();
  infoManager->SetIsOnMap(isOnMap);
  if (IDistancelineIndicator* lines = DistanceIndicator()) {
    lines->IsDroneOnMap = isOnMap;
    lines->IsHomeOnMap = IsPlaced() && homeLocation.HasValue() && map->Contains(map->Place(homeLocation, 0, homePlace));
  }
}

void WorldSizeDroneEntityVisualiser::Initialise(const Uuid& entityId, MapSurface& surface) {
  // The filters are made before any listener is registered, so a handler that runs at once finds
  // them.
  algoAltitude.emplace(deltaTime, futureDeltaTime);
  ResetLocationFilter();
  DroneEntityVisualiser::Initialise(entityId, surface);
  // Its signs in the world are its drone's, which that drone's panel need not keep clear of.
  Owner().ForEachInChildren<Ui::KeptClearSign>([&entityId](Ui::KeptClearSign& sign) { sign.drone = entityId; });
  FollowTelemetry();
  listeners.OnEvent<EntityPositionSourceEvent>(EntityPositionSourceEvent::When(MapType::Worldsize),
                                               [this](const EntityPositionSourceEvent& event) {
                                                 // None leaves the last source in force, which is
                                                 // Direct until another is heard.
                                                 if (event.Source != PositionSource::None)
                                                   positionSource = event.Source;
                                               });
  listeners.OnEvent<WorldOriginPositionEvent>([this] { ResetLocationFilter(); });
  listeners.OnEvent<DroneFocusEvent>([this](const DroneFocusEvent& focus) {
    isDroneFocused = focus.Id == id;
    ToggleVisibility();
  });
  listeners.OnEvent<DemoModeControlEvent>(AppliesToActivity, [this](const DemoModeControlEvent& demo) {
    isDemoMode = demo.IsDemomode();
    ToggleVisibility();
  });
}

void WorldSizeDroneEntityVisualiser::FollowTelemetry() {
  OnOwn<DroneLocation>([this](const DroneLocation& reading) { locationInstant = reading; });
  OnOwn<DroneVelocity>([this](const DroneVelocity& velocity) { velocityInstant = velocity; });
  // The base's listener stores the flag that Altitude() reads; this one only passes it to the
  // location filter.
  OnOwn<IsFlying>([this](const IsFlying& flying) { SetErrorWeight(flying.Value); });
  OnOwn<DroneAttitude>(
      [this](const DroneAttitude& attitude) { model->SetLocalRotation(ToQuaternion(attitude.Value)); });
}

void WorldSizeDroneEntityVisualiser::OnDestroyed() {
  if (indicator) indicator->Destroy();
}

void WorldSizeDroneEntityVisualiser::ToggleVisibility() {
  // Not before the first update has placed it at the drone's height: a location heard late in a frame would show it
  // for that frame on the ground where it was spawned.
  droneHolder->SetActive(IsPlaced() && aim);
  model->SetActive(isDemoMode || isDroneFocused);
  infoManager->SetIsOnMap(IsPlaced());
}

void WorldSizeDroneEntityVisualiser::ResetLocationFilter() {
  algoLocation.emplace(deltaTime, futureDeltaTime);
  // A new filter has not been told the flight state, so it is given again. The emptied origin
  // makes the next filter step choose a new one.
  SetErrorWeight(isFlying);
  filterOrigin = {};
}

void WorldSizeDroneEntityVisualiser::SetErrorWeight(bool flying) {
  if (algoLocation) algoLocation->SetErrorWeight(flying ? KalmanErrorWeightType::Air : KalmanErrorWeightType::Ground);
}

void WorldSizeDroneEntityVisualiser::Update() {
  if (!IsPlaced()) return;
  if (positionSource != PositionSource::Direct) {
    // The location step goes first: each step takes the stored velocity and leaves it empty, so
    // when both readings are new the height step gets none.
    NextValueLocation();
    NextValueAltitude();
  }
  const Vec3 chosen = ChosenPoint();
  const bool isFirst = !aim;
  // The first placement goes straight to the chosen point, as the holder has no earlier place to
  // ease from.
  const bool smooths = positionSource == PositionSource::Smoothed && !isFirst;
  // The holder moves with the map across the ground, but its height is the floor's plus the drone's, wherever the map
  // stands: a map that settles on the terrain does not make the drone dip.
  const Vec3 shown =
      smooths ? Lerp(WithY(droneHolder->Position(), shownHeight), chosen, Time::EasedShare(kSmoothSeconds)) : chosen;
  shownFloor = Services::CurrentEventValue<FloorLevelEvent>().Level;
  // The object moves before the holder, because it takes the holder along. With the floor at 2 and
  // an unsmoothed drone 30 m up, the object ends at height 2 and the holder at 32.
  Owner().SetPosition(WithY(shown, shownFloor));
  droneHolder->SetPosition(shown);
  shownHeight = shown.y;
  placedOn = Owner().Parent()->TransformVersion();

  if (isFirst) aim = Owner().AddChild("Aim");
  aim->SetPosition(chosen);
  if (!isFirst) return;
  if (buildIndicator) indicator = buildIndicator(id, *aim);
  // This has to follow the creation of the aim, without which the holder stays hidden.
  ToggleVisibility();
}

void WorldSizeDroneEntityVisualiser::BeforeRender() {
  // Read back, a place just set differs from it in the last bits: only a map that has moved since calls for another
  // look.
  if (!aim || Owner().Parent()->TransformVersion() == placedOn) return;
  const Vec3 at = Owner().Position();
  if (at.y == shownFloor) return;
  // Read before the object moves and shifts it. If a map raised by 1.5 has taken 2 and 32 to 3.5
  // and 33.5, the heights return to 2 and 32, while x and z keep the map's movement.
  const Vec3 holder = droneHolder->Position();
  Owner().SetPosition(WithY(at, shownFloor));
  droneHolder->SetPosition(WithY(holder, shownHeight));
}

void WorldSizeDroneEntityVisualiser::NextValueLocation() {
  if (!algoLocation || !algoLocation->IsNewData(locationInstant.Timestamp)) return;
  // All offsets given to one filter must share an origin to be comparable. The first location is
  // its own origin, so it enters at offset 0, 0.
  if (!filterOrigin.HasValue()) filterOrigin = location.ToMercator();
  algoLocation->PredictAndUpdate(locationInstant.Timestamp, location.ToLocationCartesian(filterOrigin),
                                 std::exchange(velocityInstant, {}));
  const LocationCartesian next = algoLocation->NextPosition(filterOrigin);
  if (next.HasValue()) predictedLocation = next.ToLocation();
}

void WorldSizeDroneEntityVisualiser::NextValueAltitude() {
  if (!algoAltitude || !algoAltitude->NewData(altitudeInstant.Timestamp)) return;
  // A landed drone feeds 0 to the filter, since Altitude() ignores the reported height then.
  algoAltitude->PredictAndUpdate(std::exchange(velocityInstant, {}), Altitude(), altitudeInstant.Timestamp);
  predictedAltitude = algoAltitude->NextPosition();
}

Vec3 WorldSizeDroneEntityVisualiser::ChosenPoint() {
  const bool isKalmanUsed = positionSource != PositionSource::Direct;
  // Place and height are chosen separately, so a predicted place can go with a reported height
  // until the height filter has a value.
  const bool predictsLocation = isKalmanUsed && algoLocation->HasNextPosition();
  const bool predictsAltitude = isKalmanUsed && predictedAltitude && algoAltitude->HasNextPosition();
  const float floorLevel = Services::CurrentEventValue<FloorLevelEvent>().Level;
  return WithY(chosenPlace.On(*map, predictsLocation ? predictedLocation : location, false),
               floorLevel + (predictsAltitude ? *predictedAltitude : Altitude()));
}

}  // namespace Corvendale::Maps
