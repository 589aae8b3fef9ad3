#pragma once

#include <memory>
#include <vector>

#include "telemetry/telemetry_source.h"

namespace Corvendale::Telemetry {

// The hub: raises every envelope of every source again, so that consumers subscribe in one place. A subscriber's
// exception is logged and keeps no other subscriber from the envelope. Main thread only.
class TelemetryService final : public ITelemetrySource {
 public:
  explicit TelemetryService(const std::vector<std::shared_ptr<ITelemetrySource>>& initialSources = {});

  // Adding a source again changes nothing.
  void AddSource(std::shared_ptr<ITelemetrySource> source);
  void RemoveSource(const ITelemetrySource& source);

  // Disposes the sources, once, in the order they were added. What they still raise is still relayed.
  void Dispose() override;
  bool IsDisposed() const { return disposed; }

 private:
  struct Relay {
    std::shared_ptr<ITelemetrySource> source;
    Subscription subscription;
  };

  std::vector<Relay> relays;
  bool disposed = false;
};

}  // namespace Corvendale::Telemetry
