/*
 * Moves the test program into its private network by replacing it with a launcher script, and
 * overlays the hosts file there. The variable ORVANE_ISOLATED tells both parts whether the move
 * has happened.
 */
#include "tests/support/private_network.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/files.h"

namespace Corvendale::Testing {

void EnterPrivateNetwork(char** argv) {
  if (std::getenv("ORVANE_ISOLATED") != nullptr) return;
  std::string launcher = SourcePath("scripts/isolated");
  std::vector<char*> arguments{launcher.data()};
  // The program's own name and arguments follow the launcher's name, so the script knows what to
  // run.
  for (; *argv != nullptr; ++argv) arguments.push_back(*argv);
  arguments.push_back(nullptr);
  execv(launcher.c_str(), arguments.data());
  // A successful execv does not return, so from here on it has failed.
  std::perror(launcher.c_str());
  std::exit(EXIT_FAILURE);
}

namespace {

constexpr const char* kHostsFile = "/etc/hosts";

}  // namespace

HostNames::HostNames(std::string_view lines) {
  if (std::getenv("ORVANE_ISOLATED") == nullptr) throw std::logic_error("Host names only in the private network");
  const std::filesystem::path file = folder / "hosts";
  WriteFile(file, lines);
  // A bind mount hides the real file without changing it.
  if (mount(file.c_str(), kHostsFile, nullptr, MS_BIND, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "Could not lay the host names over /etc/hosts");
  }
}

// Runs before the member `folder` is destroyed, so the mount goes before its file.
HostNames::~HostNames() { umount(kHostsFile); }

}  // namespace Corvendale::Testing
