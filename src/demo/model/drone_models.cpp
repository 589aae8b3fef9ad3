/*
 * Creates drone models and runs their behaviours for as long as the models live.
 * EmulationModeModelHandler chooses a model by view mode and emulation state and keeps it inactive
 * until calibration, while DemoDroneBody shows its own model in the normal view and removes it in
 * the EFPV and sky views. Both rely on RunningDroneModel, which initialises, steps and disposes
 * one ordered list of behaviours.
 */
#include "demo/model/drone_models.h"

#include "core/logging/engine_log.h"
#include "engine/render/render_node.h"

namespace Corvendale::Demo {

using namespace Engine;

namespace {

constexpr const char* kModelName = "Drone model";
constexpr float kEfpvModelSize = 0.3F;
constexpr float kSkyModelSize = 15;
constexpr float kBracketsPerModelSize = 0.055F;

}  // namespace

void RunningDroneModel::Initialize(DroneModelInfo& model, Audio::AudioEvent setRotorSpeedEvent) {
  auto rotors = std::make_unique<DroneModelRotorBehaviour>();
  // Refers to the behaviour itself, not to the pointer, so it stays valid when the pointer moves
  // into the list. The rotor behaviour must live as long as the audio behaviour that calls this.
  const auto rotorSpeed = [&spinning = *rotors] { return spinning.NormalizedRotorSpeed; };
  behaviours.push_back(std::move(rotors));
  behaviours.push_back(std::make_unique<DroneModelAudioBehaviour>(rotorSpeed, setRotorSpeedEvent));
  behaviours.push_back(std::make_unique<DroneModelLightBehaviour>());
  // This also reaches the behaviours that a derived constructor put in the list earlier. A second
  // call would add and initialise everything again.
  for (const auto& behaviour : behaviours) behaviour->Initialize(model);
}

void RunningDroneModel::Update() {
  for (const auto& behaviour : behaviours) behaviour->DoUpdate();
}

void RunningDroneModel::OnDestroyed() {
  for (const auto& behaviour : behaviours) behaviour->Dispose();
}

// The constructor runs before Initialize, so these three are stepped ahead of the rotors, sound
// and lights.
EmulationModeDroneModel::EmulationModeDroneModel() {
  behaviours.push_back(std::make_unique<DroneModelPositionBehaviour_EmulationMode>());
  behaviours.push_back(std::make_unique<DroneModelPositionReporterBehaviour>());
  behaviours.push_back(std::make_unique<DroneModelRotationBehaviour>(false));
}

EmulationModeDroneModel* EmulationModeDroneModel::AddToModel(Object& model, Audio::AudioEvent setRotorSpeedEvent) {
  auto* info = model.Get<DroneModelInfo>();
  if (info == nullptr) {
    EngineLog::Error("Instantiated model does not have a DroneModelInfo component. Aborting..");
    return nullptr;
  }
  auto& added = model.Add<EmulationModeDroneModel>();
  added.Initialize(*info, setRotorSpeedEvent);
  return &added;
}

void EmulationModeModelHandler::OnEnabled() {
  listeners.OnEvent<ApplicationStateEvent>([this](const ApplicationStateEvent& event) {
    isCalibrated = event.State == ApplicationStates::Calibrated;
    if (currentModelInstance) currentModelInstance->SetActive(isCalibrated);
  });
  listeners.OnTelemetry<VehicleEntity>([this](const VehicleEntity& vehicle) { OnVehicleAdd(vehicle); });
  listeners.OnEvent<ViewModeChangeEvent>(
      [this](const ViewModeChangeEvent& event) { OnViewModeChange(event.ViewMode); });
}

void EmulationModeModelHandler::OnDisabled() {
  listeners.Dispose();
  DestroyInstantiatedModel();
  // Forgetting the emulation state makes an emulated vehicle reported after the next enabling
  // count as a change, which brings its model back.
  droneCurrentlyInEmulationMode = isCalibrated = false;
}

void EmulationModeModelHandler::OnVehicleAdd(const VehicleEntity& vehicle) {
  // Further reports of the same kind change nothing, so the present model is not rebuilt for each
  // one.
  if (std::exchange(droneCurrentlyInEmulationMode, vehicle.IsEmulator) != vehicle.IsEmulator) ShowEmulatedDroneOnly();
}

void EmulationModeModelHandler::OnViewModeChange(ViewMode mode) {
  switch (mode) {
    case ViewMode::EFPV:
      InstantiateModel(kEfpvModelSize, false);
      // InstantiateModel has just set currentModelInstance, so there is a model to hide.
      return HideFromTheEye(*currentModelInstance);
    case ViewMode::Sky:
      return InstantiateModel(kSkyModelSize, true);
    case ViewMode::Normal:
      return ShowEmulatedDroneOnly();
    case ViewMode::BigMap:
      // The big map keeps whatever model the view before it left.
      return;
  }
}

void EmulationModeModelHandler::ShowEmulatedDroneOnly() {
  if (droneCurrentlyInEmulationMode) return InstantiateModel(1, false);
  DestroyInstantiatedModel();
}

void EmulationModeModelHandler::InstantiateModel(float size, bool addBrackets) {
  DestroyInstantiatedModel();
  Object& model = Instantiate(Owner(), kModelName, droneModelPrefab);
  currentModelInstance = model;
  model.SetLocalScale(size);
  // For the sky view this gives a local scale of 0.055 * 15 = 0.825.
  if (addBrackets) Instantiate(model, "Bracket ring", bracketRingPrefab).SetLocalScale(kBracketsPerModelSize * size);
  EmulationModeDroneModel::AddToModel(model, setRotorSpeedAudioEvent);
  // A model made before calibration waits inactive until the application state listener activates
  // it.
  model.SetActive(isCalibrated);
}

// In the EFPV view the eye sits on the drone, inside its model, whose arms would cover the view and the head-up
// display. The model goes on running and reporting its position.
void EmulationModeModelHandler::HideFromTheEye(const Object& model) {
  for (Renderer* renderer : model.AllInChildren<Renderer>()) renderer->SetEnabled(false);
}

void EmulationModeModelHandler::DestroyInstantiatedModel() {
  if (currentModelInstance) currentModelInstance->Destroy();
}

void DemoDroneBody::OnEnabled() {
  Show(true);
  listeners.OnEvent<ViewModeChangeEvent>([this](const ViewModeChangeEvent& event) {
    // The big map leaves the body as it is, shown or not.
    if (event.ViewMode != ViewMode::BigMap) Show(event.ViewMode == ViewMode::Normal);
  });
}

void DemoDroneBody::OnDisabled() {
  listeners.Dispose();
  Show(false);
}

void DemoDroneBody::Show(bool shown) {
  // Keeps repeated view events from stacking up a second model. It relies on the reference testing
  // false once its object is destroyed.
  if (shown == static_cast<bool>(model)) return;
  if (!shown) return model->Destroy();
  model = Instantiate(Owner(), kModelName, droneModelPrefab);
  // The prefab must carry a DroneModelInfo, which is read here without a fallback.
  model->Add<RunningDroneModel>().Initialize(*model->Get<DroneModelInfo>(), setRotorSpeedAudioEvent);
}

}  // namespace Corvendale::Demo
