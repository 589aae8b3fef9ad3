#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/records/uuid.h"
#include "core/tools/cache.h"
#include "core/wire/schemas.h"

namespace Corvendale::Links {

// Turns the partner network's JSON data messages into envelopes. Each module's sensor and drone are announced once,
// while it is among the modules heard of last; one heard of again after more new ones than that is announced again.
class KestrafeedConversions {
 public:
  // As many as the telemetry hub keeps entities of one kind.
  static constexpr std::size_t kMostModulesKept = 10'000;

  using Sink = std::function<void(DataEnvelope&&)>;

  // Throws for text that is no data message, and at an item that cannot be converted; what came before it stands.
  void Convert(std::string_view json, const Sink& sink);

 private:
  // True if the module is new to `seen`, which now holds it as the one heard of last.
  static bool FirstHeard(Cache<Uuid, std::uint8_t>& seen, const Uuid& module, std::uint64_t timestamp);

  // The modules announced, stamped with the time of their last message.
  Cache<Uuid, std::uint8_t> seenSensor{kMostModulesKept};
  Cache<Uuid, std::uint8_t> seenDrone{kMostModulesKept};
};

}  // namespace Corvendale::Links
