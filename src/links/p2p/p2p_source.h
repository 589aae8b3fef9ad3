#pragma once

#include <string>
#include <string_view>

#include "core/async/mailbox.h"
#include "core/tools/stat_info.h"
#include "links/discovery/peer_discovery.h"
#include "links/p2p/skelder_binding.h"
#include "telemetry/telemetry_source.h"

namespace corvendale::proto::data {
class PeerInfo;
}

namespace Corvendale::Links {

// As P2pConfig numbers them.
enum class P2pProtocol { DataAndVideo, Data, Video };

// This headset's data node in the peer-to-peer group: a source of the entities that the peers send, and of the peers
// themselves. Frames are decoded on the library's threads and raised on the main thread, news of peers first.
class P2PTelemetrySource final : public Telemetry::ITelemetrySource, public IPeerDiscovery {
 public:
  // `logConfig` is the library's log filter, such as "info". Throws if the key pairs cannot be made.
  P2PTelemetrySource(std::string groupSecret, std::string_view logConfig);

  // A failure is logged. The node may be started again after Stop.
  void Start() override { Start(P2pProtocol::Data); }
  void Start(P2pProtocol protocol);
  void Stop() override;
  void Dispose() override;

 private:
  struct Identity {
    std::string keypair = Skelder::CreateKeypair();
    std::string peerId = Skelder::PeerIdFromKeypair(keypair);
  };

  void OnDataFrame(DataFrameKind kind, ByteView payload);
  template <class Message>
  void QueueEntity(Inbox& queue, ByteView payload, Message* (DataEnvelope::*part)());
  void RaisePeer(const Wire::PeerInfo& peer);
  void CountArrival();
  Task<> PrintStats();

  const std::string groupSecret;
  const Identity dataNode;
  const Identity videoReceiver;
  bool disposed = false;
  StatInfo dataLessThan10Ms;
  StatInfo dataMoreThan10Ms;
  // Emptied in this order.
  Inbox queuePeerInfo;
  Inbox queueEntityMeta;
  Inbox queueEntityValues;
  Skelder skelder;
  TaskScope printing;
};

}  // namespace Corvendale::Links
