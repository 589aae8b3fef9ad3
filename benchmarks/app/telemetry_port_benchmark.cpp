#include <regex>
#include <thread>

#include <benchmark/benchmark.h>

#include "tests/system/support/program.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale {
namespace {

constexpr auto kFlood = 10s;
// The program logs what each source received once a minute after it starts to listen.
constexpr auto kLongestWaitForStatistics = 120s;

// The count in a line of the statistics, such as "VehicleTelemetry: 3 events in 1.005s"; 0 for "No events".
double Count(const std::string& log, const std::string& label) {
  std::smatch match;
  if (!std::regex_search(log, match, std::regex(label + R"(: (\d+) events)"))) return 0;
  return std::stod(match.str(1));
}

// Full telemetry of one drone, the argument in thousands of datagrams a second for 10 s, to the running program in
// Flight; with none, the memory figures show what the program does without the flood. The received figures are the
// program's own statistics for the first minute, which holds the whole flood: the datagrams that the socket took and
// the envelopes that went on to the hub. Resident memory is the program's before, right after and at the end of that
// minute.
void TelemetryFlood(benchmark::State& state) {
  const auto datagramsPerMillisecond = state.range();
  for ([[maybe_unused]] auto iteration : state) {
    Testing::Program orvane({.settings = R"({"IsEulaAccepted": true, "AutoSelectActivity": "Flight"})"});
    // Drawing every frame, as in a window, and past the growth of the first seconds.
    if (!orvane.Run("stats\nwait 5")) return state.SkipWithError("The program did not start");
    const double startMegabytes = orvane.Stats()["rss_mb"];

    Testing::EnvelopeSender sender;
    Testing::EnvelopeBuilder drone;
    sender.Send(drone.Vehicle());
    DataEnvelope telemetry = drone.FullTelemetry();
    double sent = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto next = start; next < start + kFlood; next += 1ms) {
      std::this_thread::sleep_until(next);
      for (int i = 0; i < datagramsPerMillisecond; ++i, ++sent) {
        telemetry.mutable_vehicle_telemetry()->set_timestamp(Clock::UnixMilliseconds());
        sender.Send(telemetry);
      }
    }
    state.counters["sent_per_s"] =
        sent / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double endMegabytes = orvane.Stats()["rss_mb"];

    if (!orvane.WaitForLog("Udp packets < 10ms: ", kLongestWaitForStatistics))
      return state.SkipWithError("No statistics");
    const double laterMegabytes = orvane.Stats()["rss_mb"];
    const std::string log = orvane.Log();
    state.counters["sent"] = sent + 1;
    state.counters["datagrams"] = Count(log, "Udp packets < 10ms") + Count(log, "Udp packets > 10ms");
    state.counters["telemetry_sent"] = sent;
    state.counters["telemetry"] = Count(log, "VehicleTelemetry");
    state.counters["rss_start_mb"] = startMegabytes;
    state.counters["rss_end_mb"] = endMegabytes;
    state.counters["rss_minute_mb"] = laterMegabytes;
    if (orvane.Quit() != 0) state.SkipWithError("The program did not quit cleanly");
  }
}

BENCHMARK(TelemetryFlood)->Arg(0)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace Corvendale
