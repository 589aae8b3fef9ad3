#pragma once

#include <optional>
#include <string>

#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/net/endpoint.h"

namespace Corvendale::Hud {

// The system lets this user send no ICMP.
class PingNotPermitted : public SocketError {
 public:
  using SocketError::SocketError;
};

// Asks the machine about its network, without blocking the main thread. Tests derive from it.
class NetworkProbe {
 public:
  virtual ~NetworkProbe() = default;

  // Whether an interface other than loopback is running with an address. It asks the system, which takes a moment, so
  // it is called on a worker, unless the probe answers at once. Throws SocketError.
  virtual bool IsNetworkPresent();
  // Whether IsNetworkPresent answers without blocking, as a probe that only repeats what it is told does: it is then
  // asked on the main thread, in the frame that asks.
  virtual bool AnswersAtOnce() const { return false; }
  // Throws SocketError.
  virtual Task<IpAddress> Resolve(std::string host);
  // One ICMP echo: its round trip, to within a frame, or nothing if it failed. It waits for as long as it is awaited.
  // Throws PingNotPermitted.
  virtual Task<std::optional<Duration>> Ping(IpAddress address);

 private:
  std::uint16_t sequence = 0;
};

}  // namespace Corvendale::Hud
