/*
 * Builds the application with Main::Create and talks to its links from outside through test
 * helpers: a TAK sender, a MAVLink drone, discovery peers and an MQTT broker. What arrives is read
 * back from the services, as current telemetry values or as found peers. The group secret, the
 * trusted authority and the saved settings are put in place before Main::Create, and results are
 * polled for, as they come some time after the sending.
 */
#include <set>

#include "app/main_component.h"
#include "core/records/telemetry_values.h"
#include "core/settings/deployment.h"
#include "core/settings/user_data.h"
#include "links/discovery/peer_discovery.h"
#include "links/mavlink/mavlink_source.h"
#include "links/tak/tak_source.h"
#include "services/services.h"
#include "tests/engine/support/scene_test.h"
#include "tests/links/support/discovery_peer.h"
#include "tests/links/support/mavlink_drone.h"
#include "tests/links/support/mqtt_broker.h"
#include "tests/links/support/p2p_peer.h"
#include "tests/links/support/tak_sender.h"
#include "tests/support/log_capture.h"

namespace Corvendale::App {
namespace {

using Testing::MqttBroker;

class LinksWiringTest : public Testing::SceneTest {
 protected:
  // The comparison is exact, which suits whole heights such as 35 and 12, as a double holds them
  // without rounding.
  bool AwaitHeight(double metres) {
    return RunInRealTimeUntil([&] { return Services::CurrentTelemetryValue<AltitudeAgl>().Value == metres; });
  }
};

TEST_F(LinksWiringTest, StartedMavlinkAndTakSourcesFeedTheListeners) {
  Main::Create({});
  Services::Get<Links::TelemetrySourceTak>().Start();
  Services::Get<Links::TelemetrySourceHerelink>().Start();

  Testing::TakSender tak;
  tak.KeepSending({});
  EXPECT_TRUE(RunInRealTimeUntil([] { return Services::CurrentTelemetryValue<IsFlying>().Value; }));
  Testing::MavlinkDrone drone(15554);
  drone.Fly({.altitudeAgl = 35});
  EXPECT_TRUE(AwaitHeight(35));
}

TEST_F(LinksWiringTest, BothDiscoveryMethodsRunFromTheStart) {
  Deployment::Override({.p2pGroupSecret = "group"});
  Main::Create({.peerDiscoveryMethod = PeerDiscoveryMethod::All});
  // A set counts a peer that is found repeatedly once, and its sorting fixes the order for
  // ElementsAre, whichever peer is found first.
  std::set<std::string> types;
  const auto found = Services::Get<Links::IPeerDiscovery>().OnPeerFound.Subscribe(
      [&](const Links::PeerInfo& peer) { types.insert(peer.type); });

  const Testing::DiscoveryPeer relay("mavic3");
  const Testing::P2pPeer drone(Testing::P2pPeer::ConfigOf("group"));
  clock.Advance(1s);

  ASSERT_TRUE(RunInRealTimeUntil([&] { return types.size() == 2; }));
  EXPECT_THAT(types, testing::ElementsAre("mavic3", "parrot_ai"));
}

TEST_F(LinksWiringTest, ThePartnerBrokerOfTheSettingsFeedsTheListeners) {
  const Testing::LogCapture log;
  Testing::CertificateAuthority authority;
  authority.Trust();
  const MqttBroker broker(authority.Issue());
  UserData settings;
  settings.KestrafeedSetting = {MqttBroker::kHost, MqttBroker::kPort, MqttBroker::kUser, MqttBroker::kPassword};
  UserDataFile::Save(settings);
  Main::Create({});

  broker.Publish("fieldtrial/modules/ad-drone-1/data",
                 R"({"Id":"a","ModuleId":"m","Data":[{"Type":"d-mlc","Location":{"AltM":12}}]})");

  EXPECT_TRUE(AwaitHeight(12)) << log.Text();
  // Checked after the height has arrived, so that the log by then covers the connection to the
  // broker.
  EXPECT_FALSE(log.Contains(MqttBroker::kPassword));
}

}  // namespace
}  // namespace Corvendale::App
