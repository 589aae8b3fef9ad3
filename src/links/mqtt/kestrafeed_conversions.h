#pragma once

#include <functional>
#include <set>
#include <string_view>

#include "core/records/uuid.h"
#include "core/wire/schemas.h"

namespace Corvendale::Links {

// Turns the partner network's JSON data messages into envelopes. Each module's sensor and drone are announced once.
class KestrafeedConversions {
 public:
  using Sink = std::function<void(DataEnvelope&&)>;

  // Throws for text that is no data message, and at an item that cannot be converted; what came before it stands.
  void Convert(std::string_view json, const Sink& sink);

 private:
  std::set<Uuid> announced;
};

}  // namespace Corvendale::Links
