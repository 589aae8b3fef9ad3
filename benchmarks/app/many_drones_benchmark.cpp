#include <benchmark/benchmark.h>

#include "benchmarks/app/whole_application.h"
#include "core/settings/user_data.h"
#include "engine/scene/frame.h"
#include "hud/indicator/drone_indicator.h"
#include "mapkit/demo_area.h"
#include "telemetry/telemetry_service.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale {
namespace {

using namespace Engine;

constexpr Location kTakeOff{MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude};
constexpr int kFramesPerReport = 7;  // just over 10 Hz
constexpr int kWarmUpFrames = 5 * Testing::WholeApplication::kFramesPerSecond;
constexpr int kMeasuredFrames = 40 * kFramesPerReport;

// The whole application with drones that circle ahead of the user and report everything they can.
class Swarm {
 public:
  explicit Swarm(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      Testing::EnvelopeBuilder drone({1, i + 1});
      Send(drone.Vehicle());
      reports.push_back(drone.FullTelemetry());
    }
    RunFrames(kWarmUpFrames);
  }

  void RunFrames(int count) {
    application.RunFrames(count, [this](std::size_t frame) {
      for (std::size_t i = frame % kFramesPerReport; i < reports.size(); i += kFramesPerReport) Report(i);
    });
  }

  std::size_t ShownIndicators() {
    return std::ranges::count_if(
        application.Scene().Root().AllInChildren<Hud::DroneIndicator>(),
        [](const auto* indicator) { return indicator->Owner().Find("Brackets")->IsActiveInHierarchy(); });
  }

 private:
  static void Send(const DataEnvelope& envelope) { Services::Get<Telemetry::TelemetryService>().OnData.Send(envelope); }

  void Report(std::size_t index) {
    const double phase = static_cast<double>(index) + Time::Now() / 10;
    // They wait at the take-off point until the origin has settled there.
    const Location place =
        Time::Now() > 2
            ? LocationCartesian(40 * std::sin(phase), 120 + 40 * std::cos(phase), kTakeOff.ToMercator()).ToLocation()
            : kTakeOff;
    Wire::VehicleTelemetry& telemetry = *reports[index].mutable_vehicle_telemetry();
    telemetry.set_timestamp(Clock::UnixMilliseconds());
    telemetry.set_latitude(place.Latitude);
    telemetry.set_longitude(place.Longitude);
    telemetry.set_home_latitude(kTakeOff.Latitude);
    telemetry.set_home_longitude(kTakeOff.Longitude);
    telemetry.set_altitude_agl(30 + 10 * std::sin(3 * phase));
    telemetry.set_heading_deg(std::fmod(glm::degrees(phase), 360));
    Send(reports[index]);
  }

  Testing::WholeApplication application;
  std::vector<DataEnvelope> reports;
};

// The CPU column is the main thread's time for one frame, from the reports up to the first draw call. It should grow
// no faster than the number of drones. The frames are paced, so the wall time says nothing.
void FrameWithDrones(benchmark::State& state) {
  UserDataFile::Update([](UserData& data) {
    data.IsEulaAccepted = true;
    data.AutoSelectActivity = "Flight";
    data.ExperimentalNewMarkerSystemUsed = true;
  });
  const auto count = static_cast<std::size_t>(state.range());
  Swarm swarm(count);
  for ([[maybe_unused]] auto iteration : state) swarm.RunFrames(1);
  state.SetComplexityN(state.range());
  state.SetLabel(Testing::WholeApplication::kPaced);
  if (swarm.ShownIndicators() != count) state.SkipWithError("Not every drone has its indicator");
}

BENCHMARK(FrameWithDrones)
    ->Arg(1)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace Corvendale
