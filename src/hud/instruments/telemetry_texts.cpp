#include "hud/instruments/telemetry_texts.h"

#include <cmath>

#include "core/records/entities.h"
#include "core/records/telemetry_values.h"
#include "core/tools/number_format.h"
#include "engine/scene/scene.h"
#include "hud/indicator/drone_feed.h"
#include "services/events/drone_events.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

constexpr double kLatLongUpdateSeconds = 0.5;
constexpr double kMillionths = 1e6;
constexpr double kHundredths = 100;

// Ties go to the even step.
double Rounded(double value, double stepsPerUnit) { return std::nearbyint(value * stepsPerUnit) / stepsPerUnit; }

}  // namespace

void DroneLatLongDisplay::OnEnabled() {
  displayTextField->Owner().SetActive(false);
  updates.Start(UpdateRoutine());
}

void DroneLatLongDisplay::Start() {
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
  listeners.OnTelemetry<VehicleEntity>(markStale);
  listeners.OnTelemetry<DroneAttitude>(markStale);
  listeners.OnTelemetry<DroneLocation>(markStale);
  listeners.OnTelemetry<AltitudeAgl>(markStale);
  listeners.OnTelemetry<ObservedAltitude>(markStale);
}

void DroneTelemetryPanel::Update() {
  if (!std::exchange(isStale, false)) return;
  const auto& vehicle = Services::CurrentTelemetryValue<VehicleEntity>();
  const Location& location = Services::CurrentTelemetryValue<DroneLocation>().Value;
  TMPanel->SetLiteral(
      fmt::format("Vehicle ID: {}\nVehicle name: {}\n", vehicle.Id.ToGuid(),
                  vehicle.Name.empty() ? "Unknown" : vehicle.Name) +
      FormatNumbers("Heading: {0:0.##}\nLat.: {1:0.######}\nLon.: {2:0.######}\nAltitude AGL: {3:0.##}\n"
                    "Sensored Altitude: {4:0.##}\n",
                    {Rounded(Services::CurrentTelemetryValue<DroneAttitude>().Value.Yaw, kHundredths),
                     Rounded(location.Latitude, kMillionths), Rounded(location.Longitude, kMillionths),
                     Rounded(Services::CurrentTelemetryValue<AltitudeAgl>().Value, kHundredths),
                     Rounded(Services::CurrentTelemetryValue<ObservedAltitude>().Value, kHundredths)}));
}

}  // namespace Corvendale::Hud
