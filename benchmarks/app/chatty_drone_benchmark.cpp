#include <benchmark/benchmark.h>

#include "core/settings/user_data.h"
#include "proto/telemetry.pb.h"
#include "services/services.h"
#include "telemetry/telemetry_service.h"
#include "tests/app/support/whole_application.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale {
namespace {

constexpr int kFramesPerSecond = Testing::WholeApplication::kFramesPerSecond;
constexpr int kFramesPerReport = 7;  // just over 10 Hz
constexpr int kWarmUpFrames = 60 * kFramesPerSecond;
constexpr int kMeasuredFrames = 5 * kFramesPerSecond;

// The whole application in flight with a drone whose status text changes with every report, as an autopilot that
// reports a cell's voltage does: every text is new to the feed.
class ChattyDrone {
 public:
  explicit ChattyDrone(bool isChatty) : isChatty(isChatty) {
    Send(drone.Vehicle());
    report = drone.FullTelemetry();
    RunFrames(kWarmUpFrames);
  }

  void RunFrames(int frames) {
    application.RunFrames(frames, [this](std::size_t frame) {
      if (frame % kFramesPerReport != 0) return;
      Wire::VehicleTelemetry& telemetry = *report.mutable_vehicle_telemetry();
      telemetry.set_timestamp(Clock::UnixMilliseconds());
      if (isChatty) {
        ++reports;
        telemetry.set_system_status_message(fmt::format("Battery cell {:04} at {:.2f} V", 412 + reports % 4,
                                                        3 + static_cast<double>(reports / 4) / 100));
        telemetry.set_system_status_warning_level(Wire::SystemStatusWarningLevel::WARNING);
      }
      Send(report);
    });
  }

 private:
  static void Send(const DataEnvelope& envelope) { Services::Get<Telemetry::TelemetryService>().OnData.Send(envelope); }

  const bool isChatty;
  int reports = 0;
  Testing::WholeApplication application;
  Testing::EnvelopeBuilder drone;
  DataEnvelope report;
};

// The CPU column is the main thread's time for one frame, from the reports up to the first draw call, after a minute of
// changing texts (argument 1) or of none (0): the feed holds a bounded number of them, so the two should be close.
void FrameWithChattyDrone(benchmark::State& state) {
  UserDataFile::Update([](UserData& data) {
    data.IsEulaAccepted = true;
    data.AutoSelectActivity = "Flight";
  });
  ChattyDrone drone(state.range() != 0);
  for ([[maybe_unused]] auto iteration : state) drone.RunFrames(1);
}

BENCHMARK(FrameWithChattyDrone)->Arg(0)->Arg(1)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Corvendale
