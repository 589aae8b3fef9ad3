/*
 * Runs the registered benchmarks in a private network and on a temporary data folder, which
 * outlives the logging because it is destroyed only when main returns.
 */
#include <benchmark/benchmark.h>

#include "core/logging/log_manager.h"
#include "core/settings/data_folder.h"
#include "tests/support/files.h"
#include "tests/support/private_network.h"

int main(int argc, char** argv) {
  Corvendale::Testing::EnterPrivateNetwork(argv);
  const Corvendale::Testing::TemporaryFolder dataFolder;
  Corvendale::UseDataFolder(dataFolder.Path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Corvendale::LogManager::Dispose();
}
