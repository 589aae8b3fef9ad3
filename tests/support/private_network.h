#pragma once

#include <string_view>

#include "tests/support/files.h"

namespace Corvendale::Testing {

// Starts the calling program anew inside a network namespace of its own, unless it already runs in one.
// Call it first thing in main().
void EnterPrivateNetwork(char** argv);

// Lays lines of a hosts file over /etc/hosts, for this process and those it starts, for as long as it exists. Only in
// the private network, which has a mount namespace of its own.
//
//   const HostNames names("::1 broker.test\n127.0.0.1 broker.test\n");
class HostNames {
 public:
  explicit HostNames(std::string_view lines);
  ~HostNames();
  HostNames(const HostNames&) = delete;
  HostNames& operator=(const HostNames&) = delete;

 private:
  TemporaryFolder folder;
};

}  // namespace Corvendale::Testing
