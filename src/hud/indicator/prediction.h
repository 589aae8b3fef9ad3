#pragma once

#include <optional>

#include "core/filters/drone_filters.h"
#include "engine/render/material.h"
#include "engine/scene/object.h"
#include "services/events/drone_events.h"
#include "services/listeners.h"
#include "video/display/placement.h"

namespace Corvendale::Ui {
class SliderHandler;
}

// These components stand in a frame whose origin is the world origin, with x to the east and z to the north.
namespace Corvendale::Hud {

// Feeds telemetry to a filter, and keeps moving its object to where the filter expects the drone to be. The object
// stops soon after the telemetry does.
class PredictedIndicator : public Engine::Component {
 public:
  float deltaTime = 0.1F;  // the filter's nominal step, seconds
  float futureDeltaTime;   // how far it looks ahead, seconds
  std::chrono::milliseconds updateLoopSpeed{32};
  bool drawOnlyInMeasurement = false;

 protected:
  explicit PredictedIndicator(float futureDeltaTime) : futureDeltaTime(futureDeltaTime) {}

  // Call it once the filter exists.
  void StartPredicting();
  // After each cycle of the filter.
  void FinishCycle();

  DroneVelocity velocityInstant;  // serves one cycle only
  Listeners listeners;

 private:
  virtual void ApplyLookAhead() = 0;
  virtual void UpdatePosition() = 0;
  Task<> UpdateLoop();
};

// Predicts the drone's place over the ground.
class PredictedDroneIndicator : public PredictedIndicator {
 public:
  PredictedDroneIndicator() : PredictedIndicator(0.1F) {}

  // For comparison: a marker at the unfiltered position, whose material provider is given `material`.
  bool showRawIndicator = false;
  Engine::Template rawTemplate;
  Engine::Material material;

 private:
  void Start() override;
  void Update() override;
  void ApplyLookAhead() override {
    if (algo) algo->SetFutureDeltaT(futureDeltaTime);
  }
  void UpdatePosition() override;
  void CreateRawIndicator();

  std::optional<KalmanAlgo> algo;
  DroneLocation locationInstant;
  LocationMercator originMercator;
  std::uint64_t lastPredictionTs = 0;
};

// Predicts the drone's height.
class PredictedDroneHeightIndicator : public PredictedIndicator {
 public:
  PredictedDroneHeightIndicator() : PredictedIndicator(0.4F) {}

 private:
  void Start() override;
  void Update() override;
  void ApplyLookAhead() override {
    if (algo) algo->SetFutureDeltaT(futureDeltaTime);
  }
  void UpdatePosition() override;

  std::optional<KalmanAlgoHeight> algo;
  DroneAltitudeEvent altitudeEvent;
  bool hasNewData = false;
};

// Puts its object at each reported location as it is, at the last reported height.
class RawDroneIndicator : public Engine::Component {
 private:
  void Start() override;

  LocationMercator origin;
  float height = 0;
  Listeners listeners;
};

// Holds the material that one component hands to another.
class MaterialProvider : public Engine::Component, public Video::IMaterialProvider {
 public:
  const Engine::Material& GetMaterial() const override { return material; }
  void SetMaterial(Engine::Material value) override { material = std::move(value); }

 private:
  Engine::Material material;
};

// Lets a slider set how far all predicted indicators look ahead.
class PredictedFutureDeltaControl : public Engine::Component {
 public:
  Engine::Ref<Ui::SliderHandler> slider;  // in seconds; it shows its own value

 private:
  void Start() override;

  Subscription values;
};

}  // namespace Corvendale::Hud
