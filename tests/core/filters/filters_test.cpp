/*
 * Feeds the position, height and traffic filters with small hand-made measurements and compares
 * their estimates with figures that can be worked out on paper. Timestamps passed to the filters
 * are in milliseconds and start at kStart, while the age of a prediction follows the stepped
 * clock. Velocities are given as north, east and down, so a climb is negative.
 */
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "core/filters/drone_filters.h"
#include "core/filters/traffic_filter.h"

namespace Corvendale {
namespace {

constexpr std::uint64_t kStart = 1'700'000'000'000;
const LocationMercator kOrigin = Location(60, 25).ToMercator();

DroneVelocity Moving(double north, double east, double down) { return {kStart, {north, east, down}, {}}; }

TEST(KalmanAlgo, LeadsTheDroneUntilItsTelemetryIsTooOld) {
  SteppedClock clock;
  KalmanAlgo filter(0.1F, 0.5F);
  EXPECT_FALSE(filter.NextPosition(kOrigin).HasValue());
  EXPECT_FALSE(filter.HasNextPosition());

  const LocationCartesian first = filter.PredictAndUpdate(kStart, {10, 20, kOrigin}, Moving(4, -2, 0));
  EXPECT_NEAR(first.Easting, 10, 1e-4);
  EXPECT_NEAR(first.Northing, 20, 1e-4);
  EXPECT_EQ(first.Origin, kOrigin);

  clock.Advance(600ms);
  EXPECT_TRUE(filter.HasNextPosition());
  // The lead is the 0.6 s since the update plus the 0.5 s given to the constructor: 20 + 4 * 1.1 =
  // 24.4.
  EXPECT_NEAR(filter.NextPosition(kOrigin).Northing, 20 + 4 * 1.1, 1e-4);
  filter.SetFutureDeltaT(0);
  EXPECT_NEAR(filter.NextPosition(kOrigin).Easting, 10 - 2 * 0.6, 1e-4);

  EXPECT_FALSE(filter.IsNewData(kStart));
  EXPECT_FALSE(filter.PredictAndUpdate(kStart, {99, 99, kOrigin}, Moving(0, 0, 0)).HasValue());
  EXPECT_FALSE(filter.PredictAndUpdate(kStart + 1, {10, 20, kOrigin}, Moving(NAN, 0, 0)).HasValue());
  // At 601 ms the last update is too old to predict from, though 600 ms was still accepted.
  clock.Advance(1ms);
  EXPECT_FALSE(filter.NextPosition(kOrigin).HasValue());
  EXPECT_FALSE(filter.HasNextPosition());
  // The same timestamp was refused above with a NaN velocity. That it is accepted now shows that
  // the refusal neither used it up nor spoilt the state.
  EXPECT_NEAR(filter.PredictAndUpdate(kStart + 1, {10, 20, kOrigin}, Moving(4, -2, 0)).Easting, 10, 0.01);
}

TEST(KalmanAlgo, TrustsThePositionInTheAirAndTheVelocityOnTheGround) {
  const auto afterJump = [](KalmanErrorWeightType weight) {
    KalmanAlgo filter(0.1F, 0);
    // The first update only places the filter at 0. The second reports a jump of 100 with no
    // velocity, and the weight decides how far the estimate follows: about 60 in the air, about 1
    // on the ground.
    filter.PredictAndUpdate(kStart, {0, 0, kOrigin}, Moving(0, 0, 0));
    filter.SetErrorWeight(weight);
    return filter.PredictAndUpdate(kStart + 100, {100, 0, kOrigin}, Moving(0, 0, 0)).Easting;
  };
  // Worked by hand from P = [20.00275, 100; 100, 1001.1] and P = [1000.10275, 1; 1, 11.1].
  EXPECT_NEAR(afterJump(KalmanErrorWeightType::Air), 60.0088, 1e-3);
  EXPECT_NEAR(afterJump(KalmanErrorWeightType::Ground), 0.99015, 1e-4);
}

TEST(KalmanAlgo, HalvesTheNoiseOfASteadyFlight) {
  KalmanAlgo filter(0.1F, 0);
  filter.SetErrorWeight(KalmanErrorWeightType::Air);
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0, 3);
  double measuredError = 0;
  double filteredError = 0;
  for (int step = 0; step < 1000; ++step) {
    // Half a metre per step of 100 ms agrees with the reported 5 m/s, so the noise is the only
    // error to remove.
    const double north = step * 0.5;
    const LocationCartesian measured(0, north + noise(random), kOrigin);
    measuredError += std::abs(measured.Northing - north);
    filteredError += std::abs(filter.PredictAndUpdate(kStart + step * 100, measured, Moving(5, 0, 0)).Northing - north);
  }
  EXPECT_LT(filteredError, measuredError / 2);
}

TEST(KalmanEstimate, IsAsSureAsTheMeasurementAfterALongGap) {
  KalmanEstimate<2> estimate{{0, 0}, Matrix22::Diagonal(1e20, 1e20)};
  estimate.Update({5, 1}, Matrix22::Diagonal(2, 3));
  // Worked out as (1 - K) * P this would come to 0, because 1e20 + 2 rounds to 1e20 and K becomes
  // exactly 1.
  EXPECT_NEAR(estimate.covariance(0, 0), 2, 1e-6);
  EXPECT_NEAR(estimate.covariance(1, 1), 3, 1e-6);
}

TEST(KalmanAlgoHeight, ClimbsAgainstTheDownwardVelocity) {
  SteppedClock clock;
  KalmanAlgoHeight filter(0.5F, 0.25F);
  EXPECT_EQ(ToString(filter),
            "xstate: [0]\n[0]\nF_mat: [1, 0.5]\n[0, 1]\n,P_mat: [1000, 0]\n[0, 1000]\n"
            "Q: [0.245312497019768, 0]\n[0, 3.92499995231628]");
  EXPECT_EQ(filter.PredictAndUpdate(Moving(0, 0, -2), 30, 0), 0);
  EXPECT_EQ(filter.NextPosition(), std::nullopt);

  EXPECT_NEAR(filter.PredictAndUpdate(Moving(0, 0, -2), AltitudeAgl{kStart, 30, {}}), 30, 1e-3);
  clock.Advance(250ms);
  // A downward velocity of -2 is a climb of 2, over 0.25 s elapsed and 0.25 s of lead: 30 + 2 *
  // 0.5 = 31.
  EXPECT_NEAR(filter.NextPosition().value(), 31, 1e-3);
  EXPECT_TRUE(filter.HasNextPosition());
  clock.Advance(351ms);
  EXPECT_EQ(filter.NextPosition(), std::nullopt);
  EXPECT_FALSE(filter.HasNextPosition());
}

TEST(SafeSkyKalmanFilter, CoastsBetweenReportsAndIsPulledTowardsThem) {
  SafeSkyKalmanFilter filter({100, 50, 0, 90}, {10, 0, 0, 0});
  filter.Predict(0.5F);
  EXPECT_EQ(filter.GetState(), Matrix41(105, 50, 0, 90));

  filter.Update({115, 50, 0, 102}, {0, 1, 0, 0});
  // The prediction of 105 misses the report by 10 and takes 10.1 / 10.6 of that, ending near
  // 114.53.
  EXPECT_NEAR(filter.GetState()(0), 105 + 10 * 10.1 / 10.6, 1e-6);
  EXPECT_NEAR(filter.GetState()(3), 101, 1e-6);

  filter.Update({NAN, 0, 0, 0}, {INFINITY, 0, 0, 0});
  EXPECT_TRUE(filter.GetState().IsFinite());
  // The velocity is the one from the last finite report, taken over as it was given. The report
  // with NaN and infinity changed neither it nor the state's finiteness.
  EXPECT_EQ(filter.GetVelocity(), Matrix41(0, 1, 0, 0));
}

}  // namespace
}  // namespace Corvendale
