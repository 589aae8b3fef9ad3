// Floods every port on which the program takes datagrams from anyone, as the soak script needs: with garbage, and
// with valid envelopes meant to make the program keep ever more: a drone id never heard before in each, a waypoint
// list that never ends, and a status text that never repeats. It sends until SIGINT or SIGTERM, and does not enter a
// network of its own: start it through scripts/isolated beside the program.
//   hostile_flood [ROUNDS_A_SECOND]
//   hostile_flood --tak [ROUNDS_A_SECOND|max]
// Each round sends one garbage datagram to each port and one hostile envelope; every 20th envelope is a waypoint part
// of about 30 KB. With --tak, each round is instead one drone event on the TAK group whose detail opens some 21,700
// elements, in the largest datagram there is, and every 50th round the controller's event that has them read; "max"
// sends as fast as the system takes them.

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "core/net/udp_socket.h"
#include "proto/envelope.pb.h"
#include "tests/links/support/hostile_datagrams.h"
#include "tests/links/support/tak_sender.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace {

using namespace Corvendale;
using namespace std::chrono_literals;

// Envelopes that are each valid, but that together would have the program keep without end.
class Hostile {
 public:
  Hostile() {
    std::vector<LocationAlt> waypoints;
    for (int i = 0; i < 1000; ++i) waypoints.push_back({{60 + i * 1e-5, 25}, 40, AltitudeMode::AboveGroundLevel});
    endless = drone.Points(kMission, waypoints, 0, std::numeric_limits<int>::max());
  }

  std::string Next() {
    ++count;
    if (count % 20 == 0) {
      endless.mutable_mission_points()->set_partindex(static_cast<int>(count / 20));
      return endless.SerializeAsString();
    }
    switch (count % 3) {
      case 0:
        values.mutable_entity_values()->mutable_id()->set_lo(count);
        values.mutable_entity_values()->mutable_timestamp()->set_seconds(1'700'000'000 + count);
        return values.SerializeAsString();
      case 1:
        description.mutable_entity_meta()->mutable_id()->set_lo(count);
        description.mutable_entity_meta()->mutable_timestamp()->set_seconds(1'700'000'000 + count);
        return description.SerializeAsString();
      default:
        status.mutable_vehicle_telemetry()->set_vehicle_id_lo(count);
        status.mutable_vehicle_telemetry()->set_timestamp(1'700'000'000'000 + count);
        status.mutable_vehicle_telemetry()->set_system_status_message(
            fmt::format("Battery cell 0412 at {:.2f} V", 3.5 + static_cast<double>(count % 70) / 100));
        return status.SerializeAsString();
    }
  }

 private:
  static constexpr Uuid kMission{0xBAD, 0xBAD};

  Testing::EnvelopeBuilder drone{{0xBAD0, 0}};
  DataEnvelope values = drone.Values("entity_type: UAV location { latitude: 60.2 longitude: 24.9 }");
  DataEnvelope description = drone.Meta("entity_type: UAV name: 'Invented'");
  DataEnvelope status = drone.Telemetry("latitude: 60.2 longitude: 24.9 altitude_agl: 40");
  DataEnvelope endless;
  std::uint64_t count = 0;
};

void FloodTak(const std::stop_token& stop, int rounds) {
  constexpr Endpoint kTakGroup{{0xEF020301}, 6969};
  constexpr int kControllerEvery = 50;
  const std::string nested = Testing::TakDroneDatagram({.xmlDetail = Testing::TakDetailNestedToTheBrim()});
  const std::string controller = Testing::TakControllerDatagram();
  UdpSocket socket(0, {.multicastTimeToLive = 1});
  auto next = std::chrono::steady_clock::now();
  for (std::uint64_t round = 0; !stop.stop_requested(); ++round) {
    try {
      socket.SendTo(kTakGroup, round % kControllerEvery == 0 ? controller : nested);
    } catch (const std::exception&) {
    }
    if (rounds > 0) {
      next += std::chrono::nanoseconds(1s) / rounds;
      std::this_thread::sleep_until(next);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool tak = argc > 1 && std::string_view(argv[1]) == "--tak";
  const int given = 1 + (tak ? 1 : 0);
  const bool unpaced = tak && argc == given + 1 && std::string_view(argv[given]) == "max";
  const int rounds = unpaced ? 0 : argc == given + 1 ? std::atoi(argv[given]) : 1000;
  if (argc > given + 1 || (rounds <= 0 && !unpaced)) {
    std::fputs("Usage: hostile_flood [ROUNDS_A_SECOND] | hostile_flood --tak [ROUNDS_A_SECOND|max]\n", stderr);
    return 2;
  }
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  const std::jthread flood([tak, rounds](const std::stop_token& stop) {
    if (tak) return FloodTak(stop, rounds);
    const std::vector<Endpoint> ports = Testing::ListeningPorts();
    const Endpoint telemetry = ports.front();
    const auto period = std::chrono::nanoseconds(1s) / rounds;
    Testing::GarbageDatagrams garbage(Testing::EnvelopeBuilder().FullTelemetry().SerializeAsString(), 29);
    Hostile hostile;
    UdpSocket socket(0, {.multicastTimeToLive = 1});
    auto next = std::chrono::steady_clock::now();
    while (!stop.stop_requested()) {
      for (const Endpoint& port : ports) {
        try {
          socket.SendTo(port, garbage.Next());
        } catch (const std::exception&) {
          // A full buffer or an unreachable port loses the datagram, as it would on a network.
        }
      }
      try {
        socket.SendTo(telemetry, hostile.Next());
      } catch (const std::exception&) {
      }
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
  std::puts("Flooding");
  std::fflush(stdout);
  int signal = 0;
  sigwait(&ending, &signal);
  return 0;
}
