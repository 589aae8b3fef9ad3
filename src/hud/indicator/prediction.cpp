/*
 * Drives markers from drone telemetry, two of them through a filter and one straight from the
 * reports. Handlers store the latest values, Update feeds them to the filter, and UpdatePosition
 * moves the object to the filter's expected position. That last step runs either from a timed loop
 * or, with drawOnlyInMeasurement, at the end of a filter cycle. A slider event changes the
 * look-ahead of the filtered markers.
 */
#include "hud/indicator/prediction.h"

#include "core/logging/engine_log.h"
#include "core/logging/logger.h"
#include "engine/scene/frame.h"
#include "services/events/calibration_events.h"
#include "ui/behaviours/slider_handler.h"

namespace Corvendale::Hud {

using namespace Engine;

void PredictedIndicator::StartPredicting() {
  listeners.OnEvent<PredictedIndicatorControlEvent>([this](const PredictedIndicatorControlEvent& control) {
    futureDeltaTime = control.FutureDeltaTime;
    ApplyLookAhead();
  });
  listeners.OnTelemetry<DroneVelocity>([this](const DroneVelocity& velocity) { velocityInstant = velocity; });
  // The flag is read here once, so setting it later does not start the loop.
  if (!drawOnlyInMeasurement) StartTask(UpdateLoop());
}

void PredictedIndicator::FinishCycle() {
  if (drawOnlyInMeasurement) UpdatePosition();
  // Without a new velocity report, the next cycle gets a default-constructed velocity instead of
  // this one again.
  velocityInstant = {};
}

Task<> PredictedIndicator::UpdateLoop() {
  for (;;) {
    co_await WaitSeconds(ToSeconds(updateLoopSpeed));
    // Caught inside the loop, because an escaping exception would end the coroutine and leave the
    // object standing still.
    try {
      UpdatePosition();
    } catch (...) {
      EngineLog::Error("Prediction failed: " + Describe(std::current_exception()));
    }
  }
}

void PredictedDroneIndicator::Start() {
  if (showRawIndicator) CreateRawIndicator();
  // The flight handler below dereferences algo unchecked, so the filter has to exist before the
  // subscriptions.
  algo.emplace(deltaTime, futureDeltaTime);
  listeners.OnEvent<OriginLocationEvent>(
      [this](const OriginLocationEvent& event) { originMercator = event.Origin.ToMercator(); });
  listeners.OnEvent<WorldOriginPositionEvent>([this] { algo.emplace(deltaTime, futureDeltaTime); });
  listeners.OnTelemetry<DroneLocation>([this](const DroneLocation& location) { locationInstant = location; });
  listeners.OnTelemetry<IsFlying>([this](const IsFlying& flying) {
    algo->SetErrorWeight(flying.Value ? KalmanErrorWeightType::Air : KalmanErrorWeightType::Ground);
  });
  StartPredicting();
}

// Beside this object: under it, the marker would be offset by the prediction as well.
void PredictedDroneIndicator::CreateRawIndicator() {
  Object& marker = Instantiate(*Owner().Parent(), "Raw drone indicator", rawTemplate);
  if (auto* provider = marker.Get<Video::IMaterialProvider>()) provider->SetMaterial(material);
}

void PredictedDroneIndicator::Update() {
  if (locationInstant.Timestamp <= lastPredictionTs) return;
  if (!algo || !locationInstant.Value.HasValue() || !originMercator.HasValue()) return;
  // Recorded only after the checks above, so a location that arrives before the origin is still
  // used once the origin is known.
  lastPredictionTs = locationInstant.Timestamp;
  algo->PredictAndUpdate(lastPredictionTs, locationInstant.Value.ToLocationCartesian(originMercator), velocityInstant);
  FinishCycle();
}

void PredictedDroneIndicator::UpdatePosition() {
  if (!algo) return;
  const LocationCartesian next = algo->NextPosition(originMercator);
  // Sets x and z and keeps y, so another component can control the height of the same object.
  if (next.HasValue()) Owner().SetLocalPosition(WithXZ(Owner().LocalPosition(), ToVector2<Vec2>(next)));
}

void PredictedDroneHeightIndicator::Start() {
  algo.emplace(deltaTime, futureDeltaTime);
  listeners.OnTelemetry<DroneVelocity>([this] { hasNewData = true; });
  listeners.OnEvent<DroneAltitudeEvent>([this](const DroneAltitudeEvent& altitude) {
    altitudeEvent = altitude;
    hasNewData = true;
  });
  StartPredicting();
}

void PredictedDroneHeightIndicator::Update() {
  // Velocity or altitude alone triggers a cycle. The altitude is kept between cycles, while
  // FinishCycle resets the velocity.
  if (!algo || !std::exchange(hasNewData, false)) return;
  algo->PredictAndUpdate(velocityInstant, altitudeEvent);
  FinishCycle();
}

void PredictedDroneHeightIndicator::UpdatePosition() {
  if (!algo) return;
  if (const auto height = algo->NextPosition()) Owner().SetLocalPosition(WithY(Owner().LocalPosition(), *height));
}

void RawDroneIndicator::Start() {
  listeners.OnEvent<OriginLocationEvent>(
      [this](const OriginLocationEvent& event) { origin = event.Origin.ToMercator(); });
  listeners.OnEvent<DroneAltitudeEvent>([this](const DroneAltitudeEvent& altitude) { height = altitude.Value; });
  listeners.OnTelemetry<DroneLocation>([this](const DroneLocation& location) {
    if (!origin.HasValue() || !location.Value.HasValue()) return;
    // Until the first altitude event the height is 0, which puts the marker at the level of its
    // parent's origin.
    Owner().SetLocalPosition(WithXZ(kUp * height, ToVector2<Vec2>(location.Value.ToLocationCartesian(origin))));
  });
}

void PredictedFutureDeltaControl::Start() {
  values = slider->ValueChangedEvent.Subscribe(
      [](float seconds) { Services::Send(PredictedIndicatorControlEvent(seconds)); });
}

}  // namespace Corvendale::Hud
