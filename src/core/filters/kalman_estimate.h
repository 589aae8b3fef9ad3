#pragma once

#include <cstddef>

#include "core/tools/matrix.h"

namespace Corvendale {

// What a linear Kalman filter knows, where every component of the state is measured directly.
template <std::size_t N>
struct KalmanEstimate {
  using Vector = Matrix<N, 1>;
  using Square = Matrix<N, N>;

  Vector state;
  Square covariance;

  void Predict(const Square& transition, const Square& processNoise) {
    state = transition.Multiply(state);
    covariance = Transformed(covariance, transition).Plus(processNoise);
  }

  // If the innovation's covariance is singular, the gain is zero and nothing changes.
  void Update(const Vector& measurement, const Square& measurementNoise) {
    const Square gain = covariance.Multiply(covariance.Plus(measurementNoise).Inverse());
    state = state.Plus(gain.Multiply(measurement.Minus(state)));
    // Joseph's form. After a long step the plain (I - K)P is all rounding error, and may even be negative.
    covariance = Transformed(covariance, Square::Identity().Minus(gain)).Plus(Transformed(measurementNoise, gain));
  }

 private:
  static Square Transformed(const Square& spread, const Square& by) {
    return by.Multiply(spread).Multiply(by.Transpose());
  }
};

}  // namespace Corvendale
