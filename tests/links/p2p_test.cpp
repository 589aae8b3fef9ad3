#include "links/p2p/p2p_source.h"
#include "proto/links/skelder_packet.pb.h"
#include "tests/links/envelopes.h"
#include "tests/links/support/p2p_peer.h"
#include "tests/support/udp_peer.h"

namespace Corvendale::Links {
namespace {

using Testing::P2pPeer;

constexpr const char* kSecret = "3q2+7wABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhs";

// The headset's started node. The clock stands still, so that a busy machine loses no peer.
class P2pLink : public testing::Test {
 protected:
  P2pLink() {
    subscriptions += source.OnPeerFound.Subscribe([this](const PeerInfo& peer) { found.push_back(peer); });
    subscriptions += source.OnPeerLost.Subscribe([this](const std::string& host) { lost.push_back(host); });
    source.Start();
  }

  bool AwaitConnection(const P2pPeer& peer) {
    return PumpUntil([&] { return !found.empty() && !peer.Received(Wire::PEER_INFO).empty(); });
  }

  LogCapture log;
  SteppedClock clock;
  P2PTelemetrySource source{kSecret, "info"};
  Envelopes envelopes{source};
  std::vector<PeerInfo> found;
  std::vector<std::string> lost;
  Subscriptions subscriptions;
};

TEST_F(P2pLink, MembersExchangeTelemetryAndAnOutsiderGetsNone) {
  P2PTelemetrySource outsider("another secret", "info");
  const Envelopes overheard(outsider);
  outsider.Start();
  std::optional<P2pPeer> drone(P2pPeer::ConfigOf(kSecret));
  ASSERT_TRUE(AwaitConnection(*drone));
  Wire::EntityValues values;
  values.mutable_id()->set_lo(42);

  drone->Publish(Wire::ENTITY_META, "\xff");
  drone->Publish(9, "");
  drone->Publish(Wire::PEER_INFO, "");
  drone->Publish(Wire::ENTITY_META, "");
  drone->Publish(Wire::ENTITY_VALUES, values.SerializeAsString());
  drone.reset();

  ASSERT_TRUE(PumpUntil([&] { return !lost.empty() && envelopes.all.size() == 2; }));
  EXPECT_EQ(envelopes.Of(DataEnvelope::kEntityValues).at(0).entity_values().id().lo(), 42);
  EXPECT_TRUE(overheard.all.empty());
  EXPECT_EQ(log.Count("Peer connection from"), 1);
  EXPECT_THAT(lost, ElementsAre(found[0].hostname));
  EXPECT_EQ(found[0].type, "parrot_ai");
  EXPECT_TRUE(log.Contains("DataFrame parse failed"));
  EXPECT_TRUE(log.Contains("Unexpected dataframe: 9"));
  EXPECT_FALSE(log.Contains(kSecret) || log.Contains(found[0].localVideoPeerSecret));
}

TEST_F(P2pLink, TheFoundKeysLetTheVideoReceiverJoinUnseenAndGetLargeFrames) {
  P2pPeer drone(P2pPeer::ConfigOf(kSecret));
  ASSERT_TRUE(AwaitConnection(drone));
  auto config = P2pPeer::ConfigOf(found[0].groupSecret, P2pConfig::VIDEO);
  config.set_peer_secret(found[0].localVideoPeerSecret);
  config.add_exclude_dial_peers(found[0].localDataPeerId);
  const P2pPeer receiver(config);
  ASSERT_TRUE(PumpUntil([&] { return drone.Received(Wire::PEER_INFO).size() == 2; }));
  std::string picture;
  while (picture.size() < 130'000) picture += std::to_string(picture.size());

  drone.Publish(Wire::ENTITY_META, "");
  drone.Publish(Wire::VIDEO_BUFFER, picture);

  ASSERT_TRUE(PumpUntil([&] { return !receiver.Received(Wire::VIDEO_BUFFER).empty() && !envelopes.all.empty(); }));
  EXPECT_TRUE(receiver.Received(Wire::VIDEO_BUFFER)[0] == picture);
  EXPECT_TRUE(receiver.Received(Wire::ENTITY_META).empty());
  EXPECT_EQ(found.size(), 1);
}

TEST_F(P2pLink, IgnoresReplayedChangedAndMisaddressedPacketsAndLosesASilentPeer) {
  const P2p::GroupCipher cipher(kSecret, "");
  Testing::UdpPeer member(0, {.broadcast = true});
  const Endpoint everyone{IpAddress::Broadcast(), P2p::Node::kHelloPort};
  P2p::Packet packet;
  const auto sealed = [&] {
    packet.set_counter(packet.counter() + 1);
    return cipher.Seal(packet.SerializeAsString());
  };
  packet.set_from_session(7);
  packet.mutable_greeting()->set_peer_id("member");
  member.Send(everyone, sealed());
  ASSERT_TRUE(PumpUntil([&] { return !member.Received().empty(); }));
  EXPECT_TRUE(found.empty());
  P2p::Packet answer;
  ASSERT_TRUE(answer.ParseFromString(cipher.Open(AsBytes(member.Received()[0])).value()));
  packet.set_to_session(answer.from_session());
  member.Send(everyone, sealed());

  packet.mutable_fragment()->set_kind(Wire::ENTITY_VALUES);
  const std::string genuine = sealed();
  std::string changed = sealed();
  changed.back() ^= 1;
  packet.set_to_session(answer.from_session() + 1);
  for (const std::string& datagram : {genuine, genuine, changed, sealed()}) member.Send(everyone, datagram);
  packet.set_to_session(answer.from_session());
  packet.mutable_fragment()->set_kind(Wire::ENTITY_META);
  member.Send(everyone, sealed());

  ASSERT_TRUE(envelopes.Await(DataEnvelope::kEntityMeta, 1));
  EXPECT_EQ(envelopes.Of(DataEnvelope::kEntityValues).size(), 1);
  clock.Advance(6s);
  EXPECT_TRUE(PumpUntil([&] { return lost.size() == 1; }));
}

TEST_F(P2pLink, StartsAgainAfterAStopButNotWithoutASecret) {
  source.Stop();
  source.Start();
  const P2pPeer drone(P2pPeer::ConfigOf(kSecret));
  EXPECT_TRUE(AwaitConnection(drone));
  EXPECT_FALSE(log.Contains("[E]")) << log.Text();

  P2PTelemetrySource("", "").Start();
  EXPECT_TRUE(log.Contains("P2P node failed to start: -2"));
  EXPECT_THAT([] { Skelder::PeerIdFromKeypair(std::string(64, 'z')); },
              testing::ThrowsMessage<std::runtime_error>("Keypair string is not valid keypair"));
}

}  // namespace
}  // namespace Corvendale::Links
