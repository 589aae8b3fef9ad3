#include <numbers>

#include <benchmark/benchmark.h>

#include "benchmarks/app/whole_application.h"
#include "core/settings/user_data.h"
#include "engine/scene/frame.h"
#include "mapkit/demo_area.h"
#include "services/events/alarm_events.h"
#include "telemetry/telemetry_service.h"
#include "tests/telemetry/support/envelope_builder.h"
#include "traffic/aircraft/uav_manager.h"

namespace Corvendale {
namespace {

using namespace Engine;

constexpr Location kTakeOff{MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude};
constexpr int kFramesPerSecond = Testing::WholeApplication::kFramesPerSecond;
constexpr int kFramesPerDroneReport = 7;  // just over 10 Hz
// Long enough for every trail to reach its full length.
constexpr int kWarmUpFrames = 65 * kFramesPerSecond;
constexpr int kMeasuredFrames = 5 * kFramesPerSecond;
constexpr double kGroundSpeed = 50;  // metres a second

// The whole application with a drone hovering at the take-off point and aircraft that circle it 1 to 5 km out, each
// reporting once a second, as the traffic service would.
class AirTraffic {
 public:
  explicit AirTraffic(std::size_t count) : count(count) {
    Send(drone.Vehicle());
    report = drone.FullTelemetry();
    Wire::VehicleTelemetry& telemetry = *report.mutable_vehicle_telemetry();
    telemetry.set_latitude(kTakeOff.Latitude);
    telemetry.set_longitude(kTakeOff.Longitude);
    telemetry.set_home_latitude(kTakeOff.Latitude);
    telemetry.set_home_longitude(kTakeOff.Longitude);
    RunFrames(kWarmUpFrames);
  }

  void RunFrames(int frames) {
    application.RunFrames(frames, [this](std::size_t frame) {
      if (frame % kFramesPerDroneReport == 0) {
        report.mutable_vehicle_telemetry()->set_timestamp(Clock::UnixMilliseconds());
        Send(report);
      }
      for (std::size_t i = frame % kFramesPerSecond; i < count; i += kFramesPerSecond) Report(i);
    });
  }

  const Traffic::SafeSkyUAVManager& Manager() {
    return *application.Scene().Root().AllInChildren<Traffic::SafeSkyUAVManager>().front();
  }

 private:
  static void Send(const DataEnvelope& envelope) { Services::Get<Telemetry::TelemetryService>().OnData.Send(envelope); }

  void Report(std::size_t index) {
    const double radius = 1000 + 20.0 * static_cast<double>(index);
    const double bearing = static_cast<double>(index) + kGroundSpeed * Time::Now() / radius;  // clockwise from north
    const Location at =
        LocationCartesian(radius * std::sin(bearing), radius * std::cos(bearing), kTakeOff.ToMercator()).ToLocation();
    const double bearingDeg = std::fmod(glm::degrees(bearing), 360);
    const auto direction = static_cast<AdsbRelativeDirection>(1 + static_cast<int>(std::lround(bearingDeg / 45)) % 8);
    Services::Send(SafeSkyTrafficEvent(Clock::UnixMilliseconds(), fmt::format("aircraft-{}", index),
                                       static_cast<float>(std::fmod(bearingDeg + 90, 360)),
                                       150 + 30 * static_cast<int>(index % 10), at.Latitude, at.Longitude, "AIRBORNE",
                                       static_cast<int>(kGroundSpeed), AdsbWarningLevel::Level0, direction));
  }

  const std::size_t count;
  Testing::WholeApplication application;
  Testing::EnvelopeBuilder drone;
  DataEnvelope report;
};

// The CPU column is the main thread's time for one frame, from the reports up to the first draw call; 200 aircraft
// should add at most 1 ms to the frame without any. The frames are paced, so the wall time says nothing.
void FrameWithAircraft(benchmark::State& state) {
  UserDataFile::Update([](UserData& data) {
    data.IsEulaAccepted = true;
    data.AutoSelectActivity = "Flight";
  });
  const auto count = static_cast<std::size_t>(state.range());
  AirTraffic traffic(count);
  for ([[maybe_unused]] auto iteration : state) traffic.RunFrames(1);
  state.SetLabel(Testing::WholeApplication::kPaced);

  const auto& aircraft = traffic.Manager().ActiveUavs();
  if (aircraft.size() != count) return state.SkipWithError("Not every aircraft is tracked");
  std::size_t trailPoints = 0;
  for (const auto& [id, uav] : aircraft) {
    const Traffic::Visualizer* shown = traffic.Manager().Find(id);
    if (!shown || !shown->smoothInstance->IsActiveInHierarchy()) return state.SkipWithError("An aircraft is hidden");
    trailPoints += shown->trailDrawer->PointCount();
  }
  if (count > 0) state.counters["trail_points"] = static_cast<double>(trailPoints) / static_cast<double>(count);
}

BENCHMARK(FrameWithAircraft)->Arg(0)->Arg(200)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Corvendale
