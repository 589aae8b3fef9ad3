/*
 * Writes the drone's position and other figures as text, in two ways. DroneLatLongDisplay polls
 * the current location twice a second, in a routine that runs while the component is enabled.
 * DroneTelemetryPanel only sets flags when records arrive and writes the whole text in its next
 * Update, so many records in one frame cost one rewrite. It takes the figures from the current
 * telemetry values, not from the callbacks.
 */
#include "hud/instruments/telemetry_texts.h"

#include <cmath>

#include "core/records/entities.h"
#include "core/records/telemetry_values.h"
#include "core/tools/number_format.h"
#include "engine/scene/scene.h"
#include "hud/indicator/drone_feed.h"
#include "services/events/drone_events.h"
#include "services/events/status_events.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

constexpr double kLatLongUpdateSeconds = 0.5;
constexpr double kMillionths = 1e6;
constexpr double kHundredths = 100;
// In place of a figure that the drone has not told since it was lost.
constexpr std::string_view kUnknownFigure = "-";

// Ties go to the even step.
double Rounded(double value, double stepsPerUnit) { return std::nearbyint(value * stepsPerUnit) / stepsPerUnit; }

}  // namespace

void DroneLatLongDisplay::OnEnabled() {
  // Were the text on this component's own object, this would disable the component and stop the
  // routine. The routine waits before its first reading, so the text stays hidden for half a
  // second.
  displayTextField->Owner().SetActive(false);
  updates.Start(UpdateRoutine());
}

void DroneLatLongDisplay::Start() {
  // This switches the text itself and the routine switches its object, so the place shows only
  // when both are on.
  listeners.OnEvent<DroneLatLongDisplayEnabledEvent>(
      [this](const DroneLatLongDisplayEnabledEvent& setting) { displayTextField->SetEnabled(setting.IsEnabled); });
}

Task<> DroneLatLongDisplay::UpdateRoutine() {
  for (;;) {
    co_await WaitSeconds(kLatLongUpdateSeconds);
    const Location location = values.Current<DroneLocation>().Value;
    displayTextField->Owner().SetActive(location.HasValue());
    shown.clear();
    AppendNumber(shown, Rounded(location.Latitude, kMillionths), "0.000000");
    shown += "<br>";
    AppendNumber(shown, Rounded(location.Longitude, kMillionths), "0.000000");
    displayTextField->Set(shown);
  }
}

void DroneTelemetryPanel::OnCreated() {
  const auto markStale = [this] { isStale = true; };
  // `lost` refers to a member, so the returned callback may keep it after this call. Each record
  // clears its own flag: after a reconnection the height can show while the heading still reads
  // "-".
  const auto markHeard = [this](bool& lost) {
    return [this, &lost] {
      lost = false;
      isStale = true;
    };
  };
  listeners.OnTelemetry<VehicleEntity>(markStale);
  listeners.OnTelemetry<DroneAttitude>(markHeard(isHeadingLost));
  listeners.OnTelemetry<DroneLocation>(markStale);
  listeners.OnTelemetry<AltitudeAgl>(markHeard(isHeightLost));
  listeners.OnTelemetry<ObservedAltitude>(markHeard(isSensedHeightLost));
  // Last, so that a link that is already lost clears the figures that were replayed.
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State == ConnectionStates::Connected) return;
    isHeadingLost = isHeightLost = isSensedHeightLost = true;
    isStale = true;
  });
}

void DroneTelemetryPanel::Update() {
  // The flag starts true, so the first Update writes the panel even if nothing was heard.
  if (!std::exchange(isStale, false)) return;
  const auto& vehicle = Services::CurrentTelemetryValue<VehicleEntity>();
  const Location& location = Services::CurrentTelemetryValue<DroneLocation>().Value;
  // Gives two decimals at most: 0.125 becomes 0.12, 0.375 becomes 0.38 and 5 stays 5.
  const auto figure = [](bool isLost, double value) {
    return isLost ? std::string(kUnknownFigure) : FormatNumber(Rounded(value, kHundredths), "0.##");
  };
  TMPanel->SetLiteral(
      fmt::format("Vehicle ID: {}\nVehicle name: {}\nHeading: {}\n", vehicle.Id.ToGuid(),
                  vehicle.Name.empty() ? "Unknown" : vehicle.Name,
                  figure(isHeadingLost, Services::CurrentTelemetryValue<DroneAttitude>().Value.Yaw)) +
      FormatNumbers("Lat.: {0:0.######}\nLon.: {1:0.######}\n",
                    {Rounded(location.Latitude, kMillionths), Rounded(location.Longitude, kMillionths)}) +
      fmt::format("Altitude AGL: {}\nSensored Altitude: {}\n",
                  figure(isHeightLost, Services::CurrentTelemetryValue<AltitudeAgl>().Value),
                  figure(isSensedHeightLost, Services::CurrentTelemetryValue<ObservedAltitude>().Value)));
}

}  // namespace Corvendale::Hud
