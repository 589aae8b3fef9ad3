#include "demo/debug_drones.h"

#include <optional>

#include "core/async/clock.h"
#include "core/logging/engine_log.h"
#include "core/tools/collections.h"
#include "services/demo_gate.h"
#include "services/events/calibration_events.h"
#include "services/events/drone_events.h"

namespace Corvendale::Demo {

using namespace Engine;

namespace {

constexpr double kStepSeconds = 1;
constexpr double kControllerSeconds = 0.01;
// The HUD counts a drone lost a few seconds after its last vehicle record, which telemetry alone does not renew.
constexpr std::uint64_t kVehicleEveryMilliseconds = 1000;

// Calls `visit(value, stored)` for each single value that the settings keep.
template <class Setting, class Visit>
void ForEachStoredValue(DroneValues& editor, Setting& setting, Visit visit) {
  visit(editor.idLo, setting.IdLo);
  visit(editor.idHi, setting.IdHi);
  visit(editor.latitude, setting.Latitude);
  visit(editor.longitude, setting.Longitude);
  visit(editor.homeLatitude, setting.HomeLatitude);
  visit(editor.homeLongitude, setting.HomeLongitude);
  visit(editor.rcLatitude, setting.RcLatitude);
  visit(editor.rcLongitude, setting.RcLongitude);
  visit(editor.batteryLevel, setting.BatteryLevel);
  visit(editor.remainingFlightTimeSeconds, setting.RemainingFlightTimeSeconds);
  visit(editor.batteryNeededToGoHomePercentage, setting.BatteryNeededToGoHomePercentage);
  visit(editor.batteryNeededToLandFromCurrentHeightPercentage, setting.BatteryNeededToLandFromCurrentHeightPercentage);
  visit(editor.maxRadiusAircraftCanFlyAndGoHomeMeters, setting.MaxRadiusAircraftCanFlyAndGoHomeMeters);
  visit(editor.uplinkSignalQuality, setting.UplinkSignalQuality);
  visit(editor.downlinkSignalQuality, setting.DownlinkSignalQuality);
  visit(editor.gnssSignalQuality, setting.GnssSignalQuality);
  visit(editor.satelliteCount, setting.SatelliteCount);
  visit(editor.isRtkBeingUsed, setting.IsRtkBeingUsed);
}

DemoSetting ToSetting(DroneValues& editor) {
  DemoSetting setting{.MissionPoints = editor.missionPoints};
  ForEachStoredValue(editor, setting, [](const auto& value, auto& stored) { stored = value; });
  return setting;
}

Uuid RandomRemoteId(const DroneValues& editor) {
  // From 1, or two pilots might share the identifier 0.
  std::uniform_int_distribution<std::uint64_t> factor(1, 9999);
  const std::uint64_t multiplier = factor(RandomEngine()) * factor(RandomEngine());
  return {multiplier * editor.idHi, multiplier * editor.idLo};
}

}  // namespace

void DroneLocationDebugger::LoadFromFile(DroneValues& editor, const DemoSetting& setting) {
  ForEachStoredValue(editor, setting, [](auto& value, const auto& stored) { value = stored; });
  editor.missionPoints = setting.MissionPoints.value_or(std::vector<DemoSetting::MissionPoint>());
}

void DroneLocationDebugger::OnCreated() {
  try {
    UserData userData = UserDataFile::Load();
    if (const auto& stored = userData.DemoSettings) {
      for (std::size_t i = 0; i < std::min(stored->size(), editorList.size()); ++i) {
        LoadFromFile(*editorList[i], (*stored)[i]);
      }
      return;
    }
    userData.DemoSettings = std::vector<DemoSetting>();
    for (const auto& editor : editorList) userData.DemoSettings->push_back(ToSetting(*editor));
    UserDataFile::Save(userData);
  } catch (const std::exception& failure) {
    EngineLog::Error(fmt::format("Error handling user data file: {}", failure.what()));
  }
}

void DroneLocationDebugger::Start() {
  listeners.OnEvent<DemoModeControlEvent>(AppliesToActivity,
                                          [this](const DemoModeControlEvent& event) { OnDemoModeChange(event); });
}

void DroneLocationDebugger::OnDemoModeChange(const DemoModeControlEvent& event) {
  if (!event.IsDemomode()) return;
  Reconnect();
  StartRoutine(SendTest());
}

void DroneLocationDebugger::Reconnect() {
  using enum ConnectionStates;
  for (const ConnectionStates state : {Unknown, Disconnected, Connected}) transmitter.Report(state);
}

Task<> DroneLocationDebugger::SendTest() {
  placement.Start(initialDronePos, initialDroneHeading);
  co_await WaitSeconds(kStepSeconds);
  std::optional<Uuid> firstPilot;
  for (const Ref<DroneValues>& editor : editorList) {
    editors[IdOf(*editor)] = editor;
    SendVehicle(*editor, Clock::UnixMilliseconds());
    co_await WaitSeconds(kStepSeconds);
    const Uuid pilot = RandomRemoteId(*editor);
    if (!firstPilot) firstPilot = pilot;
    SendRemote(*editor, pilot, Clock::UnixMilliseconds());
    co_await WaitSeconds(kStepSeconds);
    SendVehicleTelemetry(*editor, Clock::UnixMilliseconds());
    co_await WaitSeconds(kStepSeconds);
    PublishMission(*editor, {editor->idLo * 3, editor->idHi * 2}, IdOf(*editor));
  }
  if (firstPilot) OnTestSent(IdOf(*editorList.front()), *firstPilot);
}

void ControlledDroneDebugger::Start() {
  if (!UserDataFile::Load().ExperimentalNewMarkerSystemUsed) return Owner().Destroy();
  DroneLocationDebugger::Start();
  listeners.OnEvent<OriginLocationEvent>([this](const OriginLocationEvent& event) {
    poseWriter.SetOrigin(event.Origin);
    // Or the drone would move along with an origin that is still following it.
    if (activeEditor) PlaceControlledDrone();
  });
  listeners.OnEvent<IndicatorFocusEvent>([this](const IndicatorFocusEvent& event) { Focus(event.Id); });
}

void ControlledDroneDebugger::OnDemoModeChange(const DemoModeControlEvent& event) {
  if (event.State == DemoModeState::DemoOnPlay) return;
  gamepad = event.State == DemoModeState::DemoOnStop;
  if (!gamepad) return;
  Reconnect();
  testSequence.Start(SendTest());
}

void ControlledDroneDebugger::OnTestSent(const Uuid& firstDrone, const Uuid& itsPilot) {
  Services::Send(IndicatorFocusEvent(firstDrone));
  Services::Send(DroneFocusEvent(firstDrone));
  Services::Send(PilotFocusEvent(itsPilot));
  if (!controllerLoop.IsRunning()) controllerLoop.Start(GetControllerInput());
}

void ControlledDroneDebugger::Focus(const Uuid& id) {
  if (activeEditor) SetAirborne(*activeEditor, false);
  activeEditor = nullptr;
  const auto found = editors.find(id);
  if (found == editors.end()) return EngineLog::Info("Could not find editor by id");
  activeEditor = found->second;
  vehicleSentAt.reset();
  SetAirborne(*activeEditor, true);
  PlaceControlledDrone();
}

void ControlledDroneDebugger::PlaceControlledDrone() const {
  const auto place = Location(activeEditor->latitude, activeEditor->longitude).ToLocationCartesian(poseWriter.Origin());
  controlledDrone->SetLocalPosition({place.Easting, activeEditor->altitudeAgl, place.Northing});
  const Vec3 angles = EulerAngles(controlledDrone->LocalRotation());
  controlledDrone->SetLocalRotation(Euler(WithY(angles, static_cast<float>(activeEditor->heading))));
}

Task<> ControlledDroneDebugger::GetControllerInput() {
  for (;;) {
    if (poseWriter.Origin().HasValue() && activeEditor) {
      if (gamepad) steering.Step(*controlledDrone);
      poseWriter.Write(*controlledDrone, kZero, *activeEditor);
      poseWriter.NoteSample(*activeEditor);
      const std::uint64_t now = Clock::UnixMilliseconds();
      if (!vehicleSentAt || now - *vehicleSentAt >= kVehicleEveryMilliseconds) {
        SendVehicle(*activeEditor, now);
        vehicleSentAt = now;
      }
      SendVehicleTelemetry(*activeEditor, now);
    }
    co_await WaitSeconds(kControllerSeconds);
  }
}

}  // namespace Corvendale::Demo
