/*
 * Runs peer discovery and signalling over real UDP sockets on loopback, against a simulated relay
 * and a second peer at another address. Time for the beacons is stepped with PumpFor, while
 * PumpUntil waits for what the sockets deliver. The subscriptions write every find and loss into
 * one list of events, and SetUp leaves the relay as its first entry, so the counts in the tests
 * start from one.
 */
#include "links/discovery/broadcast_discovery.h"
#include "links/signalling/signal_service.h"
#include "proto/webrtc.pb.h"
#include "tests/links/envelopes.h"
#include "tests/links/support/discovery_peer.h"

namespace Corvendale::Links {
namespace {

using Testing::DiscoveryPeer;
using Testing::UdpPeer;

// Broadcast discovery behind the aggregate, with signalling and a relay, on a stepped clock.
class Discovery : public testing::Test {
 protected:
  Discovery() {
    const auto source =
        std::make_shared<UdpBroadcastPeerDiscoveryService>("", DiscoveryPeer::kBeaconPort, DiscoveryPeer::kAnswerPort);
    // The source is added twice and discovery started twice on purpose. The beacon counts and
    // event lists below hold only if the repeats have no effect.
    discovery.AddSource(source);
    discovery.AddSource(source);
    // Subscribing comes before Start, so that the first find cannot be missed.
    subscriptions += discovery.OnPeerFound.Subscribe(
        [this](const PeerInfo& peer) { events.push_back(peer.hostname + " " + peer.type); });
    subscriptions +=
        discovery.OnPeerLost.Subscribe([this](const std::string& host) { events.push_back(host + " lost"); });
    discovery.Start();
    discovery.Start();
  }

  void SetUp() override {
    PumpFor(clock, 1s);
    ASSERT_TRUE(AwaitEvents(1));
  }

  bool AwaitEvents(std::size_t count) {
    return PumpUntil([&] { return events.size() >= count; });
  }

  LogCapture log;
  SteppedClock clock;
  DiscoveryPeer relay{"mavic2"};
  // Its own loopback address is what sets it apart from the relay, since peers are told apart by
  // host.
  UdpPeer stranger{0, {.localAddress = *IpAddress::Parse("127.0.0.9")}};
  PeerDiscoveryDelegate discovery;
  WebRTCSignalService signalling{discovery, DiscoveryPeer::kHeadsetSignalPort, DiscoveryPeer::kSignalPort};
  std::vector<std::string> events;
  // Declared last and so destroyed first, which ends the callbacks before the list that they write
  // to is gone.
  Subscriptions subscriptions;
};

TEST_F(Discovery, LosesASilentPeerOnTheEleventhBeaconAndFindsItAgain) {
  // A subscriber that throws must not keep the relay from being told of the disconnect, nor stop
  // the beacons that find it again.
  subscriptions +=
      discovery.OnPeerLost.Subscribe([](const std::string&) { throw std::runtime_error("failing subscriber"); });
  relay.SetAnswering(false);
  // Ten beacons without an answer are still forgiven; the next second brings the eleventh. With
  // the answered one from SetUp the relay has then seen twelve.
  PumpFor(clock, 10s);
  EXPECT_THAT(events, ElementsAre("127.0.0.1 mavic2"));
  PumpFor(clock, 1s);
  EXPECT_TRUE(log.Contains("After 11 calls, marking 127.0.0.1 lost"));
  ASSERT_TRUE(PumpUntil([&] { return relay.Disconnects() == 1; }));
  EXPECT_EQ(relay.Beacons(), 12);

  relay.SetAnswering(true);
  PumpFor(clock, 1s);
  ASSERT_TRUE(AwaitEvents(3));
  EXPECT_THAT(events, ElementsAre("127.0.0.1 mavic2", "127.0.0.1 lost", "127.0.0.1 mavic2"));
  // This brings the stepped time to 1 + 10 + 1 + 1 + 47 = 60 seconds, by which the log must hold
  // the shortest gap between beacons.
  PumpFor(clock, 47s);
  EXPECT_TRUE(log.Contains("Min time between broadcast messages: 1000 ms")) << log.Text();
}

TEST_F(Discovery, FollowsTheLatestAnswerAndLetsOnlyThatPeerLeave) {
  // The stranger is not the current peer yet, so its leave is ignored. Its answer then replaces
  // the relay without a loss being raised, after which the relay's own leave is ignored in turn.
  stranger.Send(DiscoveryPeer::kAnswerPort, "disconnect:");
  stranger.Send(DiscoveryPeer::kAnswerPort, "ack:connect:peer-id:a:b:c");
  ASSERT_TRUE(AwaitEvents(2));
  relay.SendDisconnect();
  stranger.Send(DiscoveryPeer::kAnswerPort, "disconnect:");
  ASSERT_TRUE(AwaitEvents(3));
  EXPECT_THAT(events, ElementsAre("127.0.0.1 mavic2", "127.0.0.9 unknown", "127.0.0.9 lost"));
}

TEST_F(Discovery, StopsForGoodWithoutALoss) {
  discovery.Stop();
  discovery.Start();
  stranger.Send(DiscoveryPeer::kAnswerPort, "ack");
  // Fifteen seconds are more than the eleven silent beacons that would otherwise make a loss.
  PumpFor(clock, 15s);
  EXPECT_EQ(events.size(), 1);
  EXPECT_LE(relay.Beacons(), 1);
}

TEST_F(Discovery, TakesLeaveOfThePeerAtDisposal) {
  discovery.Dispose();
  EXPECT_TRUE(PumpUntil([&] { return relay.Disconnects() == 1; }));
  EXPECT_EQ(events.size(), 1);
}

TEST_F(Discovery, SignalsPassToAndFromTheCurrentPeerOnly) {
  std::vector<std::string> received;
  subscriptions += signalling.OnSignal.Subscribe(
      [&](const Wire::Signal& signal) { received.push_back(signal.SerializeAsString()); });
  // Calling the mutable accessor is what marks the field as present; its result is not needed.
  Wire::Signal stop;
  stop.mutable_stop();
  signalling.SendAsync(stop);
  // The stranger's datagram is dropped for its sender: it raises no signal and adds nothing to the
  // one parse failure, which is the relay's. The valid signal goes last, so its arrival shows that
  // reading went on after the bad one.
  stranger.Send(DiscoveryPeer::kHeadsetSignalPort, "");
  relay.SendSignal("\xff");
  relay.SendSignal(stop.SerializeAsString());

  ASSERT_TRUE(PumpUntil([&] { return !received.empty() && !relay.Signals().empty(); }));
  EXPECT_THAT(received, ElementsAre(stop.SerializeAsString()));
  EXPECT_THAT(relay.Signals(), ElementsAre(stop.SerializeAsString()));
  EXPECT_EQ(log.Count("Failed to parse incoming data"), 1);

  // Told of the loss after the service, as the video's signaller is, one can still ask the peer to stop.
  subscriptions += discovery.OnPeerLost.Subscribe([&](const std::string&) { signalling.SendAsync(stop); });
  relay.SendDisconnect();
  ASSERT_TRUE(AwaitEvents(2));
  ASSERT_TRUE(PumpUntil([&] { return relay.Signals().size() == 2; }));
  EXPECT_FALSE(log.Contains("No peer to send signal to"));
  // The service forgets a lost peer through the dispatcher, not during the loss itself, so a pump
  // must come before the send that is to find no peer.
  Dispatcher::Pump();
  signalling.SendAsync(stop);
  EXPECT_TRUE(log.Contains("No peer to send signal to"));
}

TEST_F(Discovery, APeerFoundAgainAtOnceStaysTheOneToSignal) {
  // No pump runs between the two, so the forgetting that the loss put off comes due when the peer
  // is already back, and must then leave it alone.
  discovery.OnPeerLost.Send("127.0.0.1");
  discovery.OnPeerFound.Send({"127.0.0.1", "mavic2"});
  PumpFor(clock, 100ms);
  Wire::Signal stop;
  stop.mutable_stop();
  signalling.SendAsync(stop);
  EXPECT_TRUE(PumpUntil([&] { return relay.Signals().size() == 1; }));
  EXPECT_FALSE(log.Contains("No peer to send signal to"));
}

TEST_F(Discovery, SignallingWithoutItsPortSaysSoAndSendsNothing) {
  // The fixture's own service already holds this port, so the second one is left without a client.
  WebRTCSignalService portless{discovery, DiscoveryPeer::kHeadsetSignalPort, DiscoveryPeer::kSignalPort};
  EXPECT_TRUE(log.Contains("Could not run ReadLoop because UdpClient is null"));
  // The new service was made after the relay had been found. Another find gives it a peer, so that
  // the client is the one thing it lacks.
  stranger.Send(DiscoveryPeer::kAnswerPort, "ack");
  ASSERT_TRUE(AwaitEvents(2));
  Wire::Signal stop;
  stop.mutable_stop();
  portless.SendAsync(stop);
  EXPECT_TRUE(log.Contains("Can't send signal because UdpClient is null"));
}

}  // namespace
}  // namespace Corvendale::Links
