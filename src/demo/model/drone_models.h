#pragma once

#include <memory>
#include <vector>

#include "core/records/entities.h"
#include "demo/model/behaviours.h"
#include "services/events/application_events.h"
#include "services/events/view_events.h"

namespace Corvendale::Demo {

// Runs the rotors, sound and lights of the drone model on its object.
class RunningDroneModel : public Engine::Component {
 public:
  void Initialize(DroneModelInfo& model, Audio::AudioEvent setRotorSpeedEvent);

 protected:
  // In the order in which they run.
  std::vector<std::unique_ptr<IDroneModelBehaviour>> behaviours;

 private:
  void Update() override;
  void OnDestroyed() override;
};

// Also turns the model to the drone's attitude and publishes its position.
class EmulationModeDroneModel : public RunningDroneModel {
 public:
  EmulationModeDroneModel();

  // Null for a model without a DroneModelInfo.
  static EmulationModeDroneModel* AddToModel(Engine::Object& model, Audio::AudioEvent setRotorSpeedEvent);
};

// Shows a drone model on its object while the drone is emulated, and in the views that have no real drone to look at.
class EmulationModeModelHandler : public Engine::Component {
 public:
  Engine::Template droneModelPrefab;
  Engine::Template bracketRingPrefab;
  Audio::AudioEvent setRotorSpeedAudioEvent;

  // Replaces the present model.
  void InstantiateModel(float size, bool addBrackets);
  void DestroyInstantiatedModel();
  void OnVehicleAdd(const VehicleEntity& vehicle);

 private:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnViewModeChange(ViewMode mode);
  void ShowEmulatedDroneOnly();
  static void HideFromTheEye(const Engine::Object& model);

  bool isCalibrated = false;
  bool droneCurrentlyInEmulationMode = false;
  Engine::Ref<Engine::Object> currentModelInstance;
  Listeners listeners;
};

// The demo drone's own model. It makes way in the views for which EmulationModeModelHandler brings another.
class DemoDroneBody : public Engine::Component {
 public:
  Engine::Template droneModelPrefab;
  Audio::AudioEvent setRotorSpeedAudioEvent;

 private:
  void OnEnabled() override;
  void OnDisabled() override;
  void Show(bool shown);

  Engine::Ref<Engine::Object> model;
  Listeners listeners;
};

}  // namespace Corvendale::Demo
