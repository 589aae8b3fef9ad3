/*
 * Feeds the demo drone's values to the hub while demo mode is on. Start subscribes to peer
 * discovery and demo mode events; OnDemoModeChange then starts or stops the routine that calls
 * Next and plays the transmitter link to match. A real peer takes precedence: while one is known,
 * no connection is announced and StartSending refuses.
 */
#include "demo/telemetry_editor.h"

#include "core/async/clock.h"
#include "core/logging/engine_log.h"
#include "links/discovery/peer_discovery.h"
#include "services/demo_gate.h"

namespace Corvendale::Demo {

namespace {

constexpr double kSampleSeconds = 0.1;
constexpr float kTransmitterBatteryLevel = 0.66F;
constexpr Uuid kRemoteId{0, 1};

}  // namespace

void TelemetryEditor::Start() {
  // With this setting nothing is subscribed, so demo mode events do not reach this component.
  if (UserDataFile::Load().ExperimentalNewMarkerSystemUsed) return;
  auto& discovery = Services::Get<Links::IPeerDiscovery>();
  listeners += discovery.OnPeerFound.Subscribe([this](const Links::PeerInfo&) { peerConnected = true; });
  listeners += discovery.OnPeerLost.Subscribe([this](const std::string&) { peerConnected = false; });
  listeners.OnEvent<DemoModeControlEvent>(AppliesToActivity,
                                          [this](const DemoModeControlEvent& event) { OnDemoModeChange(event); });
}

void TelemetryEditor::OnDemoModeChange(const DemoModeControlEvent& event) {
  if (event.IsDemomode()) {
    if (!peerConnected) ConnectionToDemoPeer(ConnectionStates::Connected);
    return StartSending();
  }
  StopSending();
  if (event.State == DemoModeState::DemoOff) {
    ConnectionToDemoPeer(ConnectionStates::Disconnected);
  } else {
    transmitter.DisconnectSilently();
  }
  // Sends one last sample, but only if there were others before it. Next sets hasSent again, so it
  // is cleared afterwards.
  if (hasSent) ResetTelemetry();
  hasSent = false;
}

void TelemetryEditor::Next() {
  hasSent = true;
  // Listeners may still change the values here, before any envelope is filled. The envelopes of a
  // sample then share one timestamp.
  OnSample.Send();
  const std::uint64_t now = Clock::UnixMilliseconds();
  SendVehicle(*this, now);
  SendVehicleTelemetry(*this, now);
  SendRemote(*this, kRemoteId, now);
  if (gimbalPitchDeg) SendGimbal(*this, *gimbalPitchDeg, now);
}

void TelemetryEditor::StartSending() {
  if (peerConnected) {
    EngineLog::Warning("Real peer connection ongoing, refusing to send synthetic telemetry");
    // Also ends a routine that was started before the peer appeared.
    return StopSending();
  }
  SendMission();
  sender.Start(SendSamples());
}

Task<> TelemetryEditor::SendSamples() {
  for (;;) {
    Next();
    co_await Engine::WaitSeconds(kSampleSeconds);
  }
}

void TelemetryEditor::ResetTelemetry() {
  SetAirborne(*this, false);
  Next();
}

void TelemetryEditor::SendMission() const { PublishMission(*this, {idLo, idHi}, {}); }

void TelemetryEditor::ConnectionToDemoPeer(ConnectionStates next) {
  // The battery levels go out on a change to Connected, not on a repeated report of it.
  if (!transmitter.Report(next) || next != ConnectionStates::Connected) return;
  Services::Send(BatteryLevelEvent(BatteryLevelTarget::RC, kTransmitterBatteryLevel));
  Services::Send(BatteryLevelEvent(BatteryLevelTarget::Drone, batteryLevel));
}

}  // namespace Corvendale::Demo
