#include "tests/support/private_network.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "tests/support/files.h"

namespace Corvendale::Testing {

void EnterPrivateNetwork(char** argv) {
  if (std::getenv("ORVANE_ISOLATED") != nullptr) return;
  std::string launcher = SourcePath("scripts/isolated");
  std::vector<char*> arguments{launcher.data()};
  for (; *argv != nullptr; ++argv) arguments.push_back(*argv);
  arguments.push_back(nullptr);
  execv(launcher.c_str(), arguments.data());
  std::perror(launcher.c_str());
  std::exit(EXIT_FAILURE);
}

}  // namespace Corvendale::Testing
