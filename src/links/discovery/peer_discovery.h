#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/async/signal.h"

namespace Corvendale::Links {

// A peer on the local network that serves a drone's video. The last three fields are the keys with which the video
// receiver joins the peer-to-peer group; they are empty for a peer found by broadcast, and must never be logged.
struct PeerInfo {
  std::string hostname;  // dotted IPv4
  std::string type;      // "parrot", "parrot_ai", "mavic2", "mavic3", "unknown" or whatever else the peer calls itself
  std::string localVideoPeerSecret;
  std::string localDataPeerId;
  std::string groupSecret;

  bool operator==(const PeerInfo&) const = default;
};

// Tells of peers that come and go. Main thread. A new subscriber is not told of the peers found before.
class IPeerDiscovery {
 public:
  virtual ~IPeerDiscovery() = default;

  virtual void Start() = 0;
  // Ends the search without reporting anyone lost.
  virtual void Stop() = 0;
  virtual void Dispose() = 0;

  Signal<const PeerInfo&> OnPeerFound;
  Signal<const std::string&> OnPeerLost;  // the peer's hostname
};

// Makes several discovery sources look like one.
class PeerDiscoveryDelegate final : public IPeerDiscovery {
 public:
  // A source that is already there stays as it is.
  void AddSource(std::shared_ptr<IPeerDiscovery> source);
  void RemoveSource(const IPeerDiscovery& source);

  void Start() override;
  void Stop() override;
  void Dispose() override;

 private:
  struct Source {
    std::shared_ptr<IPeerDiscovery> discovery;
    Subscription found;
    Subscription lost;
  };

  std::vector<Source> sources;
  bool disposed = false;
};

}  // namespace Corvendale::Links
