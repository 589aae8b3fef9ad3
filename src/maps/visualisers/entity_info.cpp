/*
 * Fills and switches the panel that stands beside a visualiser. Events and gazes change a few
 * flags, from which UpdateVisibility decides whether the panel shows. While it does, LateUpdate
 * collects the current values from the telemetry each frame, and the text is built again only when
 * they differ from the last ones.
 */
#include "maps/visualisers/entity_info.h"

#include "core/records/telemetry_values.h"
#include "core/tools/number_format.h"
#include "engine/scene/scene.h"
#include "maps/map_surface.h"
#include "services/events/drone_events.h"
#include "services/events/entity_events.h"
#include "services/events/status_events.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

constexpr double kDwellSeconds = 1;
constexpr int kDegreePlaces = 6;
constexpr int kMetrePlaces = 2;
constexpr double kFullTurnDeg = 360;
constexpr std::string_view kUnknown = "-";

// Halves go to the even neighbour.
double Rounded(double value, int places) {
  const double factor = std::pow(10, places);
  // With 2 places, 12.3456 becomes 1234.56, then 1235, then 12.35.
  return std::nearbyint(value * factor) / factor;
}

void AppendLine(std::string& text, std::string_view name, std::optional<double> value, std::string_view unit = {}) {
  if (!text.empty()) text += '\n';
  text += name;
  if (value) AppendNumber(text, *value, "0.######");
  // A missing value gets the dash without its unit: "Distance: -", but "Distance: 12.35 m".
  text += value ? unit : kUnknown;
}

bool IsQuitting() { return Scene::Current().IsQuitting(); }

}  // namespace

void EntityInfoManager::Initialise(const Uuid& entityId, const Uuid& ofDrone) {
  id = entityId;
  droneId = ofDrone;
  isActive = true;
  // Taken before any gaze, as the animation changes the scale and each run starts from this one.
  defaultRingScale = animationRing->LocalScale();
  OnVisibility(listeners, UIComponentVisibilityTarget::ToggleMapPanel, [this](bool open) {
    isInfoVisible = open;
    UpdateVisibility();
  });
  listeners.OnEvent<EntityInfoVisibilityEvent>([this](const EntityInfoVisibilityEvent& event) {
    // An empty id addresses every panel and works the common switch; this panel's id works its
    // own. Events for other ids are ignored.
    if (event.Target != Uuid() && event.Target != id) return;
    (event.Target == Uuid() ? isActive : isInfoVisible) = event.IsVisible;
    UpdateVisibility();
  });
  // Last, so that a link that is already lost clears the height that was replayed.
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    isLost = link.State != ConnectionStates::Connected;
    if (isLost)
      heightWhenLost = Services::Get<ITelemetryListener2>().CurrentTelemetryValueOf<AltitudeAgl>(droneId).Timestamp;
    UpdateText();
  });
}

void EntityInfoManager::SetIsOnMap(bool value) {
  if (std::exchange(isOnMap, value) != value) UpdateVisibility();
}

void EntityInfoManager::UpdateVisibility() {
  if (IsQuitting()) return;
  panel->SetActive(isOnMap && isInfoVisible && isActive);
  // This must follow SetActive, since UpdateText skips a hidden panel. A panel that has just
  // opened thus shows current values at once.
  UpdateText();
}

void EntityInfoManager::UpdateText() {
  if (!panel->IsActiveSelf()) return;
  const Values values = CurrentValues();
  // Nothing has been shown at first, so the first comparison always differs and the text gets
  // built.
  if (std::exchange(shown, values) != values) CompileText(values);
}

EntityInfoManager::Values EntityInfoManager::CurrentValues() const {
  const auto& hub = Services::Get<ITelemetryListener2>();
  const auto& focus = Services::CurrentEventValue<PilotFocusEvent>();
  const RcLocation focused = focus.HasValue ? hub.CurrentTelemetryValueOf<RcLocation>(focus.Id) : RcLocation();
  const AltitudeAgl altitude = hub.CurrentTelemetryValueOf<AltitudeAgl>(droneId);
  // Say the link is lost while the latest height is stamped 500. After reconnecting, 500 still
  // counts as unknown, and the height returns with the next stamp, such as 600.
  const bool isHeightKnown = altitude.HasValue() && !isLost && altitude.Timestamp != heightWhenLost;
  return {.drone = hub.CurrentTelemetryValueOf<DroneLocation>(droneId).Value,
          .altitude = isHeightKnown ? std::optional(static_cast<float>(altitude.Value)) : std::nullopt,
          .pilot = (focused.HasValue() ? focused : Services::CurrentTelemetryValue<RcLocation>()).Value};
}

void EntityInfoManager::CompileText(const Values& values) {
  std::optional<double> latitude, longitude, altitude, distance, direction;
  if (values.altitude) altitude = Rounded(*values.altitude, kMetrePlaces);
  if (values.drone.HasValue()) {
    latitude = Rounded(values.drone.Latitude, kDegreePlaces);
    longitude = Rounded(values.drone.Longitude, kDegreePlaces);
  }
  if (values.drone.HasValue() && values.pilot.HasValue()) {
    // The offset runs from the pilot to the drone, so the direction is the one in which the pilot
    // has to look.
    const LocationCartesian offset = values.drone.ToLocationCartesian(values.pilot.ToMercator());
    distance = Rounded(offset.Magnitude(), kMetrePlaces);
    const double bearingDeg = glm::degrees(std::atan2(offset.Easting, offset.Northing));
    // A drone due west gives -90, which becomes 270. Rounding comes before the wrap, so -0.4 ends
    // as 0 and not as 360.
    direction = std::fmod(Rounded(bearingDeg, 0) + kFullTurnDeg, kFullTurnDeg);
  }
  builder.clear();
  AppendLine(builder, "Lat: ", latitude);
  AppendLine(builder, "Lon: ", longitude);
  AppendLine(builder, "Altitude: ", altitude);
  AppendLine(builder, "Distance: ", distance, " m");
  AppendLine(builder, "Direction: ", direction, "°");
  text->Set(builder);
}

void EntityInfoManager::Attach(Interactable& target) {
  listeners += target.OnGazeEnter.Subscribe([this] { OnGazeStarted(); });
  listeners += target.OnGazeExit.Subscribe([this] { OnGazeEnded(); });
  listeners += target.OnPointerClicked.Subscribe([this](const Pointer&) { SendFocus(); });
}

void EntityInfoManager::OnGazeStarted() {
  if (isOnMap && !IsQuitting()) dwell.Start(TouchAnimation());
}

void EntityInfoManager::OnGazeEnded() {
  // Leaving early stops the routine before it sends its event, so a short glance does not flip the
  // switch.
  dwell.Stop();
  if (animationRing) animationRing->SetActive(false);
}

Task<> EntityInfoManager::TouchAnimation() {
  animationRing->SetActive(true);
  const double start = Time::Now();
  for (double waited = 0; waited <= kDwellSeconds; waited = Time::Now() - start) {
    // The ring starts at full size and is at three quarters after 0.25 s.
    animationRing->SetLocalScale(defaultRingScale * static_cast<float>(1 - waited / kDwellSeconds));
    co_await NextFrame();
  }
  animationRing->SetActive(false);
  // The switch itself is not changed here: the event comes back through the listener in
  // Initialise, which sets it and updates the panel.
  Services::Send(EntityInfoVisibilityEvent(id, !isInfoVisible));
}

void EntityInfoManager::SendFocus() const {
  if (!isOnMap) return;
  // Both events carry the drone's id, so a mission's panel focuses the drone and not the mission.
  Services::Send(IndicatorFocusEvent(droneId));
  Services::Send(DroneFocusEvent(droneId));
}

}  // namespace Corvendale::Maps
