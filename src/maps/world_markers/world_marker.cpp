/*
 * Handles a world marker in the hand and on the map, and writes its info text. While isPlaced is
 * false the marker can follow the hand; on release OnGrabEnded either places it through
 * PlaceMarker and PlaceAt or, off the map, has it removed. MapLocationAddedMarker then keeps a
 * placed marker at its location as the map updates. Changes of location, description or rounded
 * bearing lead to InfoTextUpdate, which sends the text on the bus. Initialise has to come first,
 * as it sets the map, the id and the helpers that the other methods use.
 */
#include "maps/world_markers/world_marker.h"

#include "audio/cues.h"
#include "core/tools/number_format.h"
#include "core/tools/numbers.h"
#include "engine/scene/scene.h"
#include "services/events/calibration_events.h"
#include "services/events/marker_events.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

constexpr std::size_t kShownIdDigits = 4;

std::string CoordinateText(double degrees) {
  // Rounds to six decimals: 47.12345678 becomes 47123456.78, then 47123457, and finally 47.123457.
  constexpr double kMillion = 1e6;
  return FormatNumber(std::nearbyint(degrees * kMillion) / kMillion, "0.######");
}

}  // namespace

void MapLocationAddedMarker::SetMap(MapSurface& surface) {
  map = surface;
  mapUpdates = surface.onUpdated.Subscribe([this] { UpdateLocation(); });
}

void MapLocationAddedMarker::UpdateLocation() {
  // Keeps map updates from pulling a marker out of the hand that holds it.
  if (!isPlaced) return;
  if (markerLocation.HasValue()) Owner().SetPosition(GroundPosition());
  Owner().SetLocalRotation(kIdentity);
  Owner().SetLocalScale(spawnScale / map->Scale());
}

Bearing Bearing::Between(const Location& from, const Location& to, const LocationMercator& origin) {
  const LocationCartesian start = from.ToLocationCartesian(origin);
  const LocationCartesian end = to.ToLocationCartesian(origin);
  const double east = end.Easting - start.Easting;
  const double north = end.Northing - start.Northing;
  // With east as the first argument the angle runs clockwise from north: 30 m east and 40 m north
  // give 50 m at about 36.87 degrees. Due west atan2 yields -90, hence the call of DegToDeg360.
  return {std::hypot(east, north), DegToDeg360(glm::degrees(std::atan2(east, north)))};
}

Bearing Bearing::Rounded() const { return {std::nearbyint(distance), std::nearbyint(direction)}; }

std::string CompileMarkerText(const Guid& id, const Location& location, const std::optional<Bearing>& bearing,
                              const std::optional<std::string>& metaInfo) {
  const std::string idText = ToString(id);
  // Shows the end of the id, so one ending in 9f3c appears as that. The id text must have at least
  // four characters, or the unsigned subtraction wraps and substr throws.
  std::string text = fmt::format("ID: {}\nLat: {}\nLon: {}\n", idText.substr(idText.size() - kShownIdDigits),
                                 CoordinateText(location.Latitude), CoordinateText(location.Longitude));
  if (bearing) {
    const Bearing whole = bearing->Rounded();
    text += fmt::format("Distance: {:.0f} m\nDirection: {:.0f}°\n", whole.distance, whole.direction);
  } else {
    text += "Distance: -\nDirection: -\n";
  }
  return metaInfo ? text + "Meta: " + *metaInfo : text;
}

void WorldMarkerPointerSwitcher::Initialise(MapSurface& map, const Guid& markerId) {
  Map = map;
  id = markerId;
  addedMarker = Owner().GetOrAdd<MapLocationAddedMarker>();
  addedMarker->SetMap(map);
  infoManager = Owner().Get<MarkerInfoManager>();
  infoManager->Id = id;
  infoManager->IsActive = true;
  infoManager->Initialise();
  Subscribe();
}

void WorldMarkerPointerSwitcher::Subscribe() {
  OnVisibility(listeners, UIComponentVisibilityTarget::MarkerInfos, [this](bool on) { areInfosVisible = on; });
  listeners.OnEvent<WorldMarkerInfoVisibilityEvent>([this](const WorldMarkerInfoVisibilityEvent& event) {
    if (event.Id != id) return;
    infoManager->IsActive = event.IsVisible;
    infoManager->UpdateVisibility();
  });
  // Sends the present state again unchanged, so that the listener above refreshes the info's
  // visibility when the mode changes.
  OnVisibility(listeners, UIComponentVisibilityTarget::BigMapMode,
               [this](bool) { Services::Send(WorldMarkerInfoVisibilityEvent(id, infoManager->IsActive)); });
  listeners.OnEvent<UserLocationEvent>([this](const UserLocationEvent& user) {
    pilotLocation = user.Location;
    // Rounded bearings are compared, so moving from 12.2 m to 12.4 m in the same direction sends
    // no new text.
    if (isPlaced && FromPilot() != shownBearing) InfoTextUpdate();
  });
  listeners.OnEvent<WorldMarkerMetaInfoEvent>([this](const WorldMarkerMetaInfoEvent& event) {
    // The backend watch can repeat a description after a reconnect; an equal one is dropped. One
    // that comes before the placement is stored and enters the text in MoveTo.
    if (event.Id != id || event.Meta == metaInfo) return;
    metaInfo = event.Meta;
    if (isPlaced) InfoTextUpdate();
  });
}

void WorldMarkerPointerSwitcher::Attach(Grabbable& handle) {
  handle.moved = Owner();
  listeners += handle.OnGrabbed.Subscribe([this] { OnGrabbed(); });
  listeners += handle.OnReleased.Subscribe([this] {
    if (Scene::Current().IsQuitting()) return;
    // Sent before the check for destruction, so that the event from OnGrabbed gets its counterpart
    // even if the marker was destroyed in the hand.
    Services::Send(LockButtonControlEvent(true, true));
    if (!IsDestroyed()) OnGrabEnded();
  });
  listeners += handle.OnPointerDragged.Subscribe([this](const Engine::Pointer& hand) {
    if (isPlaced) return;
    // The ray runs from the hand through the point it aims at. Where it misses the map, the marker
    // stays at its last position.
    const auto onMap = Map->Intersect({hand.Position(), Normalized(hand.point - hand.Position())});
    if (onMap) Owner().SetPosition(*onMap);
  });
}

void WorldMarkerPointerSwitcher::PlaceAt(const Location& location) {
  // The flags and the parent come before MoveTo: UpdateLocation does nothing while addedMarker is
  // not placed, and it sets rotation and scale relative to the parent.
  isPlaced = isOnMap = addedMarker->isPlaced = infoManager->IsOnMap = true;
  if (Owner().Parent() != &Map->Content()) Owner().SetParent(Map->Content());
  infoManager->SetPlaced(true);
  MoveTo(location);
}

void WorldMarkerPointerSwitcher::MoveTo(const Location& location) {
  markerLocation = addedMarker->markerLocation = location;
  addedMarker->UpdateLocation();
  InfoTextUpdate();
}

void WorldMarkerPointerSwitcher::OnGrabbed() {
  isPlaced = addedMarker->isPlaced = false;
  isOnMap = true;
  infoManager->SetPlaced(false);
  Services::Send(LockButtonControlEvent(false, true));
  Audio::Cues::kMarkerGrabbed.Invoke(Owner());
}

void WorldMarkerPointerSwitcher::OnGrabEnded() {
  // Off the map no placement is announced, and the removal is left to the info manager.
  if (Map->Contains(Owner().Position())) {
    PlaceMarker();
    Audio::Cues::kMarkerReleased.Invoke(Owner());
  } else {
    isOnMap = false;
    infoManager->RemoveMarker();
  }
}

void WorldMarkerPointerSwitcher::PlaceMarker() {
  // PlaceAt sets the markerLocation that the next event carries. The visibility event goes last,
  // because WorldMarkersManager ignores it for an id it has no marker for yet.
  PlaceAt(Map->WorldToGeo(Owner().Position()));
  Services::Send(WorldMarkerControlEvent(markerLocation, id));
  Services::Send(WorldMarkerInfoVisibilityEvent(id, areInfosVisible));
}

void WorldMarkerPointerSwitcher::IsWithinMap() {
  RemovePointer();
  markerMesh->SetActive(true);
  infoManager->IsOnMap = true;
  infoManager->UpdateVisibility();
}

void WorldMarkerPointerSwitcher::IsOutSideMap() {
  MarkerPointerSwitcher::IsOutSideMap();
  infoManager->IsOnMap = false;
  infoManager->UpdateVisibility();
}

std::optional<Bearing> WorldMarkerPointerSwitcher::FromPilot() const {
  if (!pilotLocation.HasValue()) return std::nullopt;
  const Location& origin = Services::CurrentEventValue<OriginLocationEvent>().Origin;
  // Both locations are projected with the same origin, so their difference is meaningful. Until an
  // origin is known, the pilot's own location serves as one.
  return Bearing::Between(pilotLocation, markerLocation, (origin.HasValue() ? origin : pilotLocation).ToMercator())
      .Rounded();
}

void WorldMarkerPointerSwitcher::InfoTextUpdate() {
  // Remembered before sending, as the user location listener compares against it to tell whether
  // the text is out of date.
  shownBearing = FromPilot();
  Services::Send(WorldMarkerInfoEvent(id, CompileMarkerText(id, markerLocation, shownBearing, metaInfo)));
}

}  // namespace Corvendale::Maps
