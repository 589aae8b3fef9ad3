/*
 * Passes on what a changing set of sources raises, through one signal of its own. Each source is
 * kept with the subscription that forwards its envelopes, and the two are added and erased
 * together.
 */
#include "telemetry/telemetry_service.h"

#include <algorithm>

namespace Corvendale::Telemetry {
namespace {

const Logger kLog("TelemetryService");

}  // namespace

TelemetryService::TelemetryService(const std::vector<std::shared_ptr<ITelemetrySource>>& initialSources) {
  for (const auto& source : initialSources) AddSource(source);
}

void TelemetryService::AddSource(std::shared_ptr<ITelemetrySource> source) {
  // A second subscription to the same source would raise its envelopes twice.
  if (std::ranges::find(relays, source, &Relay::source) != relays.end()) return;
  Subscription subscription = source->OnData.Subscribe([this](const DataEnvelope& envelope) {
    OnData.SendGuarded([](const std::exception_ptr& failure) { kLog.Error(failure, "Telemetry callback failed!"); },
                       envelope);
  });
  relays.push_back({std::move(source), std::move(subscription)});
}

void TelemetryService::RemoveSource(const ITelemetrySource& source) {
  std::erase_if(relays, [&source](const Relay& relay) { return relay.source.get() == &source; });
}

void TelemetryService::Dispose() {
  // Set before the loop, so a call that comes back here from a source's Dispose returns at once.
  if (std::exchange(disposed, true)) return;
  // A source may remove itself as it is disposed.
  std::vector<std::shared_ptr<ITelemetrySource>> sources;
  // The copied pointers keep each source alive through its own Dispose, even when RemoveSource
  // drops its relay meanwhile.
  sources.reserve(relays.size());
  for (const Relay& relay : relays) sources.push_back(relay.source);
  for (const auto& source : sources) source->Dispose();
}

}  // namespace Corvendale::Telemetry
