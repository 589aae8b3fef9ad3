#pragma once

#include "core/filters/kalman_estimate.h"

namespace Corvendale {

// Tracks one aircraft between its reports. The state is three coordinates and a heading, and the velocity their change
// per second. The heading is filtered as a plain number, so the caller unwraps it. Values that are not finite are
// ignored.
class SafeSkyKalmanFilter {
 public:
  // Start it at the first report: from zero it would close only part of the way to that.
  explicit SafeSkyKalmanFilter(const Matrix41& state = Matrix41::Zero(), const Matrix41& velocity = Matrix41::Zero());

  // Once in every frame: the uncertainty grows with each call, however short the step.
  void Predict(float deltaTime);
  // The velocity is taken as it is.
  void Update(const Matrix41& measurement, const Matrix41& newVelocity);

  const Matrix41& GetState() const { return estimate.state; }
  const Matrix41& GetVelocity() const { return velocity; }

 private:
  KalmanEstimate<4> estimate;
  Matrix41 velocity;
};

}  // namespace Corvendale
