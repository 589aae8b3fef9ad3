/*
 * Joins the peer group and turns the frames that peers send into events. The library calls
 * OnDataFrame on its own threads; this decodes a frame and posts a closure to one of three
 * inboxes, and the closure raises OnPeerFound, OnPeerLost or OnData when its inbox is emptied.
 * Peer reports, metadata and values have an inbox each, so that one kind can be handled ahead of
 * another. The closures also feed two statistics of the gaps between arrivals, which a repeating
 * task logs once a minute until Dispose cancels it.
 */
#include "links/p2p/p2p_source.h"

#include <utility>

#include "core/records/record.h"
#include "core/tools/builder_pool.h"
#include "core/tools/strings.h"
#include "core/wire/messages.h"
#include "proto/data_peer.pb.h"
#include "proto/envelope.pb.h"
#include "proto/links/config.pb.h"

namespace Corvendale::Links {
namespace {

const Logger kLog("P2PTelemetrySource");

constexpr Duration kStatisticsPeriod = 60s;
constexpr StatInfo::Ticks kBurstGap = 10ms;

bool Parse(ByteView payload, google::protobuf::Message& message) {
  const bool parsed = ParseMessage(payload, message);
  if (!parsed) kLog.Error("DataFrame parse failed: {}", DescribeMalformed(AsText(payload), *message.GetDescriptor()));
  return parsed;
}

void LogConsumerError(const std::exception_ptr& failure) { kLog.Error(failure, "Udp source data consumer error"); }

}  // namespace

P2PTelemetrySource::P2PTelemetrySource(std::string groupSecret, std::string_view logConfig)
    : groupSecret(std::move(groupSecret)),
      skelder([](std::string_view text) { kLog.Info("{}", Trim(text)); }, logConfig) {
  for (Inbox* queue : {&queuePeerInfo, &queueEntityMeta, &queueEntityValues}) queue->ReportRefusalsTo(kLog, "frames");
  kLog.Info("Starting P2P data connectivity");
}

void P2PTelemetrySource::Start(P2pProtocol protocol) {
  if (disposed) return;
  P2pConfig config;
  config.set_peer_secret(dataNode.keypair);
  config.set_group_secret(groupSecret);
  // The cast is right only while both enums give their members the same numbers.
  config.set_p2p_protocol(static_cast<P2pConfig::P2pProtocol>(protocol));
  // The video receiver has a peer id of its own, so the data node would otherwise treat it as one
  // more peer.
  config.add_exclude_dial_peers(videoReceiver.peerId);
  const auto status =
      skelder.StartP2P(config, [this](DataFrameKind kind, ByteView payload) { OnDataFrame(kind, payload); });
  if (status != 0) kLog.Error("P2P node failed to start: {}", status);
  printing.Restart(PrintStats());
}

void P2PTelemetrySource::Stop() {
  if (const auto status = skelder.Stop(); status != 0) kLog.Error("P2P node failed to stop: {}", status);
}

// Only the first call does anything, and Start is ignored from then on. The library goes before
// the inboxes close because its callback posts to them.
void P2PTelemetrySource::Dispose() {
  if (std::exchange(disposed, true)) return;
  kLog.Debug("Disposing ...");
  skelder.Dispose();
  printing.Cancel();
  for (Inbox* queue : {&queuePeerInfo, &queueEntityMeta, &queueEntityValues}) queue->Close();
}

void P2PTelemetrySource::OnDataFrame(DataFrameKind kind, ByteView payload) {
  switch (kind) {
    case DataFrameKind::DataFrameEntityMeta:
      return QueueEntity(queueEntityMeta, payload, &DataEnvelope::mutable_entity_meta);
    case DataFrameKind::DataFrameEntityValues:
      return QueueEntity(queueEntityValues, payload, &DataEnvelope::mutable_entity_values);
    case DataFrameKind::DataFramePeerInfo:
      // The closure holds its own copy of the report, since `peer` is gone by the time it runs.
      if (Wire::PeerInfo peer; Parse(payload, peer)) queuePeerInfo.Post([this, peer] { RaisePeer(peer); });
      return;
    default:
      kLog.Warning("Unexpected dataframe: {}", ToString(kind));
  }
}

// `part` picks the member of the envelope to decode into, so the message needs no copy from a
// separate object. A payload that does not parse is logged by Parse and reaches neither the queue
// nor the statistics.
template <class Message>
void P2PTelemetrySource::QueueEntity(Inbox& queue, ByteView payload, Message* (DataEnvelope::*part)()) {
  DataEnvelope envelope;
  if (!Parse(payload, *(envelope.*part)())) return;
  queue.Post([this, envelope = std::move(envelope)] {
    OnData.SendGuarded(LogConsumerError, envelope);
    CountArrival();
  });
}

void P2PTelemetrySource::RaisePeer(const Wire::PeerInfo& peer) {
  if (!peer.has_peer_id()) {
    kLog.Error("Dropped a peer report without a peer id");
    return;
  }
  if (peer.peer_id().id() == videoReceiver.peerId) {
    kLog.Debug("Filtering our own peer id away");
    return;
  }
  // A state other than these two raises no event but still counts as an arrival.
  if (peer.state() == Wire::DISCONNECT) {
    kLog.Info("Peer disconnection from: {}", peer.ip4_addr());
    OnPeerLost.SendGuarded(LogConsumerError, peer.ip4_addr());
  } else if (peer.state() == Wire::CONNECT) {
    kLog.Info("Peer connection from: {}", peer.ip4_addr());
    OnPeerFound.SendGuarded(LogConsumerError,
                            {peer.ip4_addr(), "parrot_ai", videoReceiver.keypair, dataNode.peerId, groupSecret});
  }
  CountArrival();
}

// For any gap exactly one of the predicates holds: 10 ms meets the first, 11 ms the second.
void P2PTelemetrySource::CountArrival() {
  const UtcTime now = Clock::UtcNow();
  dataLessThan10Ms.Update(now, [](StatInfo::Ticks gap) { return gap <= kBurstGap; });
  dataMoreThan10Ms.Update(now, [](StatInfo::Ticks gap) { return gap > kBurstGap; });
}

Task<> P2PTelemetrySource::PrintStats() {
  for (;;) {
    // Resetting at the top of the loop makes each logged line cover the last period, not the whole
    // run.
    dataLessThan10Ms.Reset();
    dataMoreThan10Ms.Reset();
    co_await Delay(kStatisticsPeriod);
    kLog.Info("{}", StringBuilderLoaner::WithBuilder([this](std::string& line) {
                line += "Incoming data < 10ms: ";
                dataLessThan10Ms.ToString(Clock::UtcNow(), line);
                line += ". Incoming data > 10ms: ";
                dataMoreThan10Ms.ToString(Clock::UtcNow(), line);
              }));
  }
}

}  // namespace Corvendale::Links
