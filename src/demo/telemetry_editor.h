#pragma once

#include <optional>

#include "demo/synthetic_drone.h"
#include "services/events/demo_events.h"
#include "services/listeners.h"

namespace Corvendale::Demo {

// The demo's synthetic drone. While a demo runs it feeds its values to the hub ten times a second, as if a drone and
// its transmitter were connected.
class TelemetryEditor : public DroneValues {
 public:
  // Of a drone with a camera, whose gimbal is then reported too.
  std::optional<float> gimbalPitchDeg;
  // Just before each sample is sent.
  Signal<> OnSample;

  // Sends one sample.
  void Next();
  // Refuses while a real peer is connected.
  void StartSending();
  void StopSending() { sender.Stop(); }
  // Reports the drone disarmed and on the ground.
  void ResetTelemetry();
  void SendMission() const;
  void ConnectionToDemoPeer(ConnectionStates next);

 private:
  void Start() override;
  void OnDemoModeChange(const DemoModeControlEvent& event);
  Task<> SendSamples();

  bool peerConnected = false;
  bool hasSent = false;
  DemoTransmitter transmitter;
  Engine::Routine sender{*this};
  Listeners listeners;
};

}  // namespace Corvendale::Demo
