#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/async/clock.h"

namespace Corvendale {

// What a NameLookup asks for; 0 takes any.
struct LookupHints {
  int family = 0;
  int socketType = 0;
};

// The system's lookup of a host name, which goes on on a thread of the resolver's own. Nobody has to wait for it: one
// that is dropped unfinished is left to the resolver, however long it takes to give up on a name that no server
// answers, and freed once it ends.
//
//   NameLookup lookup(host);
//   while (!lookup.WaitFor(50ms)) if (stop.stop_requested()) return;
//   for (const std::string& address : lookup.Addresses()) ...
class NameLookup {
 public:
  // Throws SocketError if the lookup cannot start.
  explicit NameLookup(std::string host, LookupHints hints = {});
  ~NameLookup();
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  bool IsDone() const;
  // Blocks until the lookup has ended, for `limit` at most; true if it has.
  bool WaitFor(Duration limit) const;
  // Once done: each address as text, in the order in which the system would try them. Throws SocketError if the
  // name was not found.
  std::vector<std::string> Addresses() const;

  struct Request;  // the resolver's

 private:
  std::unique_ptr<Request> request;
};

}  // namespace Corvendale
