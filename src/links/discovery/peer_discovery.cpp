#include "links/discovery/peer_discovery.h"

#include <algorithm>
#include <utility>

#include "links/subscriber_failure.h"

namespace Corvendale::Links {
namespace {

const Logger kLog("PeerDiscoveryDelegate");

}  // namespace

void PeerDiscoveryDelegate::AddSource(std::shared_ptr<IPeerDiscovery> source) {
  if (std::ranges::find(sources, source, &Source::discovery) != sources.end()) return;
  auto found = source->OnPeerFound.Subscribe(
      [this](const PeerInfo& peer) { OnPeerFound.SendGuarded(LogFailureTo(kLog), peer); });
  auto lost = source->OnPeerLost.Subscribe(
      [this](const std::string& host) { OnPeerLost.SendGuarded(LogFailureTo(kLog), host); });
  sources.push_back({std::move(source), std::move(found), std::move(lost)});
}

void PeerDiscoveryDelegate::RemoveSource(const IPeerDiscovery& source) {
  std::erase_if(sources, [&](const Source& held) { return held.discovery.get() == &source; });
}

void PeerDiscoveryDelegate::Start() {
  for (const Source& source : sources) source.discovery->Start();
}

void PeerDiscoveryDelegate::Stop() {
  for (const Source& source : sources) source.discovery->Stop();
}

void PeerDiscoveryDelegate::Dispose() {
  if (std::exchange(disposed, true)) return;
  for (const Source& source : sources) source.discovery->Dispose();
}

}  // namespace Corvendale::Links
