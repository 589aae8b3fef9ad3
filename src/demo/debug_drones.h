#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "demo/synthetic_drone.h"
#include "demo/world_placement.h"
#include "services/events/demo_events.h"
#include "services/listeners.h"

namespace Corvendale::Demo {

// Puts several synthetic drones, with their pilots and missions, into the hub whenever a demo starts or plays. Their
// values are kept in the user's settings, where they can be edited.
class DroneLocationDebugger : public Engine::Component {
 public:
  std::vector<Engine::Ref<DroneValues>> editorList;
  Engine::Vec3 initialDronePos{0, -2, 5};
  float initialDroneHeading = 10;

  static void LoadFromFile(DroneValues& editor, const DemoSetting& setting);

 protected:
  void Start() override;
  virtual void OnDemoModeChange(const DemoModeControlEvent& event);
  // Follows the last drone of a test sequence that had any.
  virtual void OnTestSent(const Uuid& /*firstDrone*/, const Uuid& /*itsPilot*/) {}

  // Shows a lost and then a restored link.
  void Reconnect();
  Task<> SendTest();

  std::map<Uuid, Engine::Ref<DroneValues>> editors;
  Listeners listeners;

 private:
  void OnCreated() override;

  DemoTransmitter transmitter;
  WorldPlacement placement{*this};
};

// The same for the newer marker system, where the gamepad steers the drone whose indicator has the focus. Without
// that system it destroys its object.
class ControlledDroneDebugger : public DroneLocationDebugger {
 public:
  Engine::Ref<Engine::Object> controlledDrone;
  Steering steering;

 private:
  void Start() override;
  void OnDemoModeChange(const DemoModeControlEvent& event) override;
  void OnTestSent(const Uuid& firstDrone, const Uuid& itsPilot) override;
  void Focus(const Uuid& id);
  void PlaceControlledDrone() const;
  Task<> GetControllerInput();

  bool gamepad = false;
  Engine::Ref<DroneValues> activeEditor;
  // Of the active drone's last vehicle record; none since it took the focus.
  std::optional<std::uint64_t> vehicleSentAt;
  PoseWriter poseWriter;
  Engine::Routine testSequence{*this};
  Engine::Routine controllerLoop{*this};
};

}  // namespace Corvendale::Demo
