#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/async/clock.h"
#include "core/filters/kalman_estimate.h"
#include "core/geo/location.h"
#include "core/records/telemetry_values.h"

// Smooth a drone's telemetry and extrapolate it a little, so that markers move steadily and lead the drone. Timestamps
// are Unix milliseconds. A measurement that is no newer than the last one, or not finite, is ignored. For one thread;
// only the text forms allocate.

namespace Corvendale {

// When a filter was last fed, by the telemetry's clock and by ours.
class MeasurementClock {
 public:
  bool IsNew(std::uint64_t timestamp) const { return lastTimestamp < timestamp; }
  // Gives the seconds since the previous timestamp, which for the first one is 0.
  double Accept(std::uint64_t timestamp);
  // Nothing before the first measurement, nor once the last is too old to extrapolate from.
  std::optional<double> SecondsSinceAccepted() const;

 private:
  std::uint64_t lastTimestamp = 0;
  std::optional<Instant> acceptedAt;
};

// On the ground the measured velocity is trusted, in the air the measured position.
ORVANE_ENUM(KalmanErrorWeightType, Ground, Air);

// Filters the horizontal position and velocity. It starts with the weights for the ground.
class KalmanAlgo {
 public:
  // `dt` is the nominal step, shown in the text form only; `bigDeltaTSec` is how far NextPosition looks ahead.
  KalmanAlgo(float dt, float bigDeltaTSec);

  // Also resets the covariance.
  void SetErrorWeight(KalmanErrorWeightType level);
  void SetFutureDeltaT(float seconds) { lookAheadSeconds = seconds; }
  bool IsNewData(std::uint64_t timestamp) const { return clock.IsNew(timestamp); }

  // The filtered position; empty if the measurement is ignored.
  LocationCartesian PredictAndUpdate(std::uint64_t timestamp, const LocationCartesian& location,
                                     const DroneVelocity& velocity);
  // Empty unless a measurement was accepted within the last 0.6 s.
  LocationCartesian NextPosition(const LocationMercator& origin) const;
  // Whether NextPosition has a value, without working it out.
  bool HasNextPosition() const { return clock.SecondsSinceAccepted().has_value(); }

  friend void AppendText(std::string& text, const KalmanAlgo& filter);

 private:
  float nominalStepSeconds;
  float lookAheadSeconds;
  KalmanEstimate<4> estimate;  // metres north and east, and their rates
  Matrix44 measurementNoise;
  MeasurementClock clock;
};

// Filters the height and the climb rate.
class KalmanAlgoHeight {
 public:
  // As for KalmanAlgo.
  KalmanAlgoHeight(float dt, float bigDeltaTSec);

  void SetFutureDeltaT(float seconds) { lookAheadSeconds = seconds; }
  bool NewData(std::uint64_t timestamp) const { return clock.IsNew(timestamp); }

  // The filtered height in metres; 0 if the measurement is ignored.
  float PredictAndUpdate(const DroneVelocity& velocity, float altitude, std::uint64_t timestamp);
  // From any record of an altitude, such as DroneAltitudeEvent.
  float PredictAndUpdate(const DroneVelocity& velocity, const auto& altitude) {
    return PredictAndUpdate(velocity, static_cast<float>(altitude.Value), altitude.Timestamp);
  }
  // Nothing unless a measurement was accepted within the last 0.6 s.
  std::optional<float> NextPosition() const;
  bool HasNextPosition() const { return clock.SecondsSinceAccepted().has_value(); }

  friend void AppendText(std::string& text, const KalmanAlgoHeight& filter);

 private:
  float nominalStepSeconds;
  float lookAheadSeconds;
  KalmanEstimate<2> estimate;  // metres up, and their rate
  MeasurementClock clock;
};

}  // namespace Corvendale
