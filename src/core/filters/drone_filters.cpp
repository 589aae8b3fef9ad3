/*
 * Smooths a drone's position and height with two Kalman filters that share one motion model. A
 * measurement goes through MotionModel::Feed, which checks it against the MeasurementClock,
 * predicts over the time since the last one and then corrects the state. NextPosition changes
 * nothing: it carries the last state forward by the time since that measurement plus the
 * look-ahead. Telemetry timestamps set the filter's steps, while the local Clock sets the age used
 * for extrapolation.
 */
#include "core/filters/drone_filters.h"

#include <utility>

namespace Corvendale {
namespace {

constexpr std::chrono::milliseconds kLongestExtrapolation = 600ms;

constexpr double kAccelerationStdNorth = 10;  // metres per second squared
constexpr double kAccelerationStdEast = 11;
constexpr double kAccelerationStdUp = 15.7F;

// Variances, positions first and then rates. The larger the measurement noise is against the
// covariance, the less a measurement moves the state. With the ground's starting covariance alone,
// a position has a gain of 1000 / 101000, about 0.01, and a velocity 10 / 20 = 0.5.
struct ErrorWeights {
  Matrix44 covariance;
  Matrix44 measurementNoise;
};
constexpr ErrorWeights kGroundWeights{Matrix44::Diagonal(1000, 1000, 10, 10), Matrix44::Diagonal(1e5, 1e5, 10, 10)};
constexpr ErrorWeights kAirWeights{Matrix44::Diagonal(10, 10, 1000, 1000), Matrix44::Diagonal(10, 10, 1000, 1000)};

constexpr Matrix22 kHeightCovariance = Matrix22::Diagonal(1000, 1000);
constexpr Matrix22 kHeightMeasurementNoise = Matrix22::Diagonal(0.02F, 0.2F);

// A constant velocity, disturbed by random acceleration. The state holds the positions, then their rates.
template <std::size_t N>
struct MotionModel {
  static constexpr std::size_t kAxes = N / 2;
  double noiseScale;

  Matrix<N, N> Transition(double dt) const {
    // Each position gains dt times its own rate, which sits kAxes columns further on: for N = 4,
    // row 0 has dt in column 2.
    return Matrix<N, N>::Generate([&](auto row, auto column) {
      if (column == row + kAxes) return dt;
      return row == column ? 1.0 : 0.0;
    });
  }

  Matrix<N, N> ProcessNoise(double dt) const {
    // An acceleration held for dt shifts a position by dt² / 2 and a rate by dt. With dt = 1 and
    // the horizontal scale of 110, the variances are 27.5 and 110. Covariances between the two are
    // left at zero.
    return Matrix<N, N>::Generate([&](auto row, auto column) {
      const double effect = row < kAxes ? dt * dt / 2 : dt;
      return row == column ? effect * effect * noiseScale : 0.0;
    });
  }

  // False if the measurement is ignored.
  bool Feed(KalmanEstimate<N>& estimate, MeasurementClock& clock, std::uint64_t timestamp,
            const Matrix<N, 1>& measurement, const Matrix<N, N>& measurementNoise) const {
    // Both checks come before Accept, so an ignored measurement leaves the clock alone and a good
    // one with the same timestamp can still be taken.
    if (!clock.IsNew(timestamp) || !measurement.IsFinite()) return false;
    const double dt = clock.Accept(timestamp);
    if (!estimate.state.IsValid()) estimate.state = measurement;
    estimate.Predict(Transition(dt), ProcessNoise(dt));
    estimate.Update(measurement, measurementNoise);
    return true;
  }
};

constexpr MotionModel<4> kHorizontal{kAccelerationStdNorth * kAccelerationStdEast};
constexpr MotionModel<2> kVertical{kAccelerationStdUp};

// The state holds north before east, the reverse of the order needed here.
LocationCartesian PositionOf(const Matrix41& state, const LocationMercator& origin) {
  return {state(1), state(0), origin};
}

}  // namespace

// Call it only after IsNew, since the unsigned subtraction would wrap for an older timestamp. The
// first call subtracts 0, so its step is the whole timestamp: 2000 gives 2 s, and 2500 after it
// gives 0.5 s.
double MeasurementClock::Accept(std::uint64_t timestamp) {
  acceptedAt = Clock::Now();
  const std::chrono::duration<double, std::milli> step(timestamp - std::exchange(lastTimestamp, timestamp));
  return step / 1s;
}

std::optional<double> MeasurementClock::SecondsSinceAccepted() const {
  if (!acceptedAt) return std::nullopt;
  const Duration elapsed = Clock::Now() - *acceptedAt;
  // An age of exactly 600 ms still counts.
  return elapsed > kLongestExtrapolation ? std::nullopt : std::optional(ToSeconds(elapsed));
}

KalmanAlgo::KalmanAlgo(float dt, float bigDeltaTSec) : nominalStepSeconds(dt), lookAheadSeconds(bigDeltaTSec) {
  SetErrorWeight(KalmanErrorWeightType::Ground);
}

// The state and the clock are kept, so the filter carries on from where it was with a fresh
// uncertainty.
void KalmanAlgo::SetErrorWeight(KalmanErrorWeightType level) {
  const ErrorWeights& weights = level == KalmanErrorWeightType::Air ? kAirWeights : kGroundWeights;
  estimate.covariance = weights.covariance;
  measurementNoise = weights.measurementNoise;
}

LocationCartesian KalmanAlgo::PredictAndUpdate(std::uint64_t timestamp, const LocationCartesian& location,
                                               const DroneVelocity& velocity) {
  const Matrix41 measurement(location.Northing, location.Easting, velocity.Value.X, velocity.Value.Y);
  if (!kHorizontal.Feed(estimate, clock, timestamp, measurement, measurementNoise)) return {};
  return PositionOf(estimate.state, location.Origin);
}

// The state does not record its origin, so pass the one the measurements used. With 0.2 s elapsed,
// a look-ahead of 0.5 s and 10 m/s north, the result lies 7 m north of the filtered position.
LocationCartesian KalmanAlgo::NextPosition(const LocationMercator& origin) const {
  const std::optional<double> elapsed = clock.SecondsSinceAccepted();
  if (!elapsed) return {};
  return PositionOf(kHorizontal.Transition(*elapsed + lookAheadSeconds).Multiply(estimate.state), origin);
}

void AppendText(std::string& text, const KalmanAlgo& filter) {
  // F and Q are worked out for the nominal step, not for the last real one.
  text += fmt::format("xstate: {}\nF_mat: {}\n,P_mat: {}\nH_mat: {}\nR: {}\n Q: {}", ToString(filter.estimate.state),
                      ToString(kHorizontal.Transition(filter.nominalStepSeconds)), ToString(filter.estimate.covariance),
                      ToString(Matrix44::Identity()), ToString(filter.measurementNoise),
                      ToString(kHorizontal.ProcessNoise(filter.nominalStepSeconds)));
}

KalmanAlgoHeight::KalmanAlgoHeight(float dt, float bigDeltaTSec)
    : nominalStepSeconds(dt), lookAheadSeconds(bigDeltaTSec), estimate{.covariance = kHeightCovariance} {}

float KalmanAlgoHeight::PredictAndUpdate(const DroneVelocity& velocity, float altitude, std::uint64_t timestamp) {
  // The state's rate is positive upwards and Z is positive downwards, hence the sign: a Z of -3 is
  // a climb of 3.
  const Matrix21 measurement(altitude, -velocity.Value.Z);
  // A filtered height can be 0 as well, so the result alone does not tell that a measurement was
  // ignored.
  if (!kVertical.Feed(estimate, clock, timestamp, measurement, kHeightMeasurementNoise)) return 0;
  return static_cast<float>(estimate.state(0));
}

std::optional<float> KalmanAlgoHeight::NextPosition() const {
  const std::optional<double> elapsed = clock.SecondsSinceAccepted();
  if (!elapsed) return std::nullopt;
  return static_cast<float>(kVertical.Transition(*elapsed + lookAheadSeconds).Multiply(estimate.state)(0));
}

void AppendText(std::string& text, const KalmanAlgoHeight& filter) {
  text += fmt::format("xstate: {}\nF_mat: {}\n,P_mat: {}\nQ: {}", ToString(filter.estimate.state),
                      ToString(kVertical.Transition(filter.nominalStepSeconds)), ToString(filter.estimate.covariance),
                      ToString(kVertical.ProcessNoise(filter.nominalStepSeconds)));
}

}  // namespace Corvendale
