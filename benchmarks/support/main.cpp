#include <benchmark/benchmark.h>

#include "tests/support/private_network.h"

int main(int argc, char** argv) {
  Corvendale::Testing::EnterPrivateNetwork(argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
