// libFuzzer's entry points. ORVANE_FUZZ_TARGET names the target, and its seeds are written to ORVANE_FUZZ_CORPUS.
// Without a name, the program lists the targets.

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "core/logging/log_manager.h"
#include "tests/fuzz/support/targets.h"
#include "tests/support/files.h"

using namespace Corvendale;

namespace {
// Never freed: libFuzzer ends the process with the target's threads still running.
const Testing::FuzzTarget::Consumer* consume = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* name = std::getenv("ORVANE_FUZZ_TARGET");
  const char* corpus = std::getenv("ORVANE_FUZZ_CORPUS");
  LogManager::Dispose();
  for (const Testing::FuzzTarget& target : Testing::FuzzTargets()) {
    if (name == nullptr) std::cout << target.name << '\n';
    if (name == nullptr || corpus == nullptr || target.name != name) continue;
    int count = 0;
    for (const std::string& seed : target.seeds()) {
      Testing::WriteFile(std::filesystem::path(corpus) / ("seed-" + std::to_string(++count)), seed);
    }
    consume = new auto(target.start());
    return 0;
  }
  std::exit(name == nullptr ? EXIT_SUCCESS : EXIT_FAILURE);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (*consume)({reinterpret_cast<const char*>(data), size});
  return 0;
}
