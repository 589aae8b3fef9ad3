// A drone of one kind, as the system tests fly it, with all that it says on the network: discovery, telemetry at its
// usual rates and the test card as its video. It sends until SIGINT or SIGTERM, and does not enter a network of its
// own: start it through scripts/isolated beside the program.
//   streaming_drone DeltaQuad

#include "tests/video/support/streaming_drone.h"

#include <csignal>
#include <cstdio>
#include <exception>

#include <fmt/format.h>

namespace {

int Fly(Corvendale::Testing::DroneKind kind) {
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  // Blocked before the peers start their threads, so that all of them leave the signal to sigwait.
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  const Corvendale::Testing::StreamingDrone drone(kind);
  fmt::print("Flying\n");
  std::fflush(stdout);
  int signal = 0;
  sigwait(&ending, &signal);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace Corvendale::Testing;
  const auto kind = argc == 2 ? Corvendale::ParseEnum<DroneKind>(argv[1]) : std::nullopt;
  if (!kind) {
    std::string kinds;
    for (const DroneKind each : Corvendale::EnumValues<DroneKind>())
      kinds += fmt::format(" {}", Corvendale::EnumName(each));
    fmt::print(stderr, "Usage: streaming_drone KIND, one of:{}\n", kinds);
    return 2;
  }
  try {
    return Fly(*kind);
  } catch (const std::exception& error) {
    fmt::print(stderr, "The drone cannot start: {}\n", error.what());
    return 1;
  }
}
