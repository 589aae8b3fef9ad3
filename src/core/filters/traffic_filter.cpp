#include "core/filters/traffic_filter.h"

namespace Corvendale {
namespace {

constexpr Matrix44 kInitialUncertainties = Matrix44::Diagonal(0.1F, 0.1F, 0.1F, 0.01F);
constexpr Matrix44 kModelUncertainties = Matrix44::Diagonal(10, 10, 10, 0.1F);
constexpr Matrix44 kMeasurementUncertainties = Matrix44::Diagonal(0.5F, 0.5F, 0.5F, 0.01F);

Matrix41 FiniteOrZero(const Matrix41& vector) { return vector.IsFinite() ? vector : Matrix41::Zero(); }

}  // namespace

SafeSkyKalmanFilter::SafeSkyKalmanFilter(const Matrix41& state, const Matrix41& velocity)
    : estimate{FiniteOrZero(state), kInitialUncertainties}, velocity(FiniteOrZero(velocity)) {}

void SafeSkyKalmanFilter::Predict(float deltaTime) {
  estimate.state = estimate.state.Plus(velocity.Scale(deltaTime));
  estimate.covariance = estimate.covariance.Plus(kModelUncertainties);
}

void SafeSkyKalmanFilter::Update(const Matrix41& measurement, const Matrix41& newVelocity) {
  if (measurement.IsFinite()) estimate.Update(measurement, kMeasurementUncertainties);
  if (newVelocity.IsFinite()) velocity = newVelocity;
}

}  // namespace Corvendale
