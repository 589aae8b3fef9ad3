#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/records/telemetry_values.h"
#include "demo/model/drone_model_info.h"
#include "services/listeners.h"

// What brings a drone model to life. They follow the newest telemetry, whichever drone it comes from.
namespace Corvendale::Demo {

// Initialised once, stepped every frame and disposed with its model.
class IDroneModelBehaviour {
 public:
  virtual ~IDroneModelBehaviour() = default;

  virtual void Initialize(DroneModelInfo& model) = 0;
  virtual void DoUpdate() = 0;
  virtual void Dispose() {}
};

// Spins the rotors as fast as the drone's state and motion call for.
class DroneModelRotorBehaviour : public IDroneModelBehaviour {
 public:
  void Initialize(DroneModelInfo& model) override;
  void DoUpdate() override;
  void Dispose() override { listeners.Dispose(); }

  void UpdateNormalizedTargetRotorSpeed();
  float GetInFlightNormalizedTargetRotorSpeed() const;

  float NormalizedRotorSpeed = 0;  // 0 is still, 1 hovers

 private:
  template <class Value>
  struct LastTwo {
    Value latest;
    Value previous;

    void Push(const Value& value) { previous = std::exchange(latest, value); }
    float SecondsApart() const { return static_cast<std::int64_t>(latest.Timestamp - previous.Timestamp) / 1000.0F; }
  };

  std::vector<DroneModelInfo::Rotor> rotors;
  bool isArmed = false;
  bool isFlying = false;
  LastTwo<DroneVelocity> velocities;
  LastTwo<DroneAttitude> attitudes;
  float normalizedTargetRotorSpeed = 0;
  bool targetRotorSpeedNeedsUpdate = false;
  float currentLocalRotorRotation = 0;  // degrees
  Listeners listeners;
};

// Keeps the front lights red and blinks the back lights green.
class DroneModelLightBehaviour : public IDroneModelBehaviour {
 public:
  void Initialize(DroneModelInfo& model) override;
  void DoUpdate() override;

  void SetBackLightsOnState(bool on);

 private:
  std::string colorProperty;
  std::vector<Engine::Ref<Engine::Renderer>> backLights;
  bool backLightsCurrentlyOn = false;
  double nextBackLightBlinkActionTime = 0;
};

// Starts, tunes and stops the sound of the rotors.
class DroneModelAudioBehaviour : public IDroneModelBehaviour {
 public:
  DroneModelAudioBehaviour(std::function<float()> rotorSpeed, Audio::AudioEvent setRotorSpeedEvent)
      : rotorSpeed(std::move(rotorSpeed)), setRotorSpeedEvent(setRotorSpeedEvent) {}

  void Initialize(DroneModelInfo& model) override;
  void DoUpdate() override;
  void Dispose() override { settings.rotorsStoppedEvent.Invoke(source); }

 private:
  std::function<float()> rotorSpeed;
  Audio::AudioEvent setRotorSpeedEvent;
  DroneModelInfo::AudioSettings settings;
  Engine::Ref<Engine::Object> source;
  float currentRotationSpeed = -1;  // so that the first step reports
  bool rotorsCurrentlyMoving = false;
};

// Turns the model smoothly to the drone's attitude, once that and true north are known.
class DroneModelRotationBehaviour : public IDroneModelBehaviour {
 public:
  explicit DroneModelRotationBehaviour(bool applyAsLocalRotation) : applyAsLocalRotation(applyAsLocalRotation) {}

  void Initialize(DroneModelInfo& model) override;
  void DoUpdate() override;
  void Dispose() override { listeners.Dispose(); }

  void CalculateTargetRotation();
  void ApplyAsWorldRotation() const { rotationTransform->SetRotation(CurrentRotation); }
  void ApplyAsLocalRotation() const { rotationTransform->SetLocalRotation(CurrentRotation); }

  std::optional<Engine::Quat> CurrentTargetRotation;
  Engine::Quat CurrentRotation = Engine::kIdentity;

 private:
  bool applyAsLocalRotation;
  Engine::Ref<Engine::Object> rotationTransform;
  std::optional<float> trueNorthDeg;
  DroneAttitude attitude;
  Listeners listeners;
};

// Holds the emulated drone's target position. The model itself keeps the place that its parent gives it.
class DroneModelPositionBehaviour_EmulationMode : public IDroneModelBehaviour {
 public:
  void Initialize(DroneModelInfo& model) override;
  void DoUpdate() override {}
  void Dispose() override { listeners.Dispose(); }

  Engine::Vec3 modelTargetLocation{};

 private:
  Listeners listeners;
};

// Publishes the model's position in every frame, and at its end that it has none.
class DroneModelPositionReporterBehaviour : public IDroneModelBehaviour {
 public:
  void Initialize(DroneModelInfo& model) override;
  void DoUpdate() override;
  void Dispose() override;

 private:
  Engine::Ref<Engine::Object> positionTransform;
  int positionTransformId = 0;
};

}  // namespace Corvendale::Demo
