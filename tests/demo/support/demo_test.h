#pragma once

#include <vector>

#include "core/records/mission.h"
#include "links/discovery/peer_discovery.h"
#include "services/events/demo_events.h"
#include "tests/engine/support/user_test.h"
#include "tests/services/support/services_test.h"
#include "ui/scene/stage.h"
#include "video/display/player_video_source.h"

namespace Corvendale::Testing {

// The real hub, calibration and clip player, with a floor. Nothing has started until the first frame.
class DemoTest : public ServicesTest {
 public:
  DemoTest();

  // Adds the demo as the program has it.
  void BuildDemo();
  static void Switch(DemoModeState state) { Services::Send(DemoModeControlEvent(state)); }
  void FindPeer() { Services::Get<Links::IPeerDiscovery>().OnPeerFound.Send({.hostname = "10.0.0.2"}); }
  // The newest telemetry, in metres east of, above and north of the demo area's take-off point.
  static Engine::Vec3 ReportedPlace();
  std::size_t CountMessages(std::string_view message) const;

  TestUser user{*this};
  const Ui::Stage stage;
  Engine::Ref<Video::PlayerVideoSource> clip;
  int envelopeCount = 0;
  std::vector<Mission> missions;

 private:
  Subscriptions subscriptions;
};

}  // namespace Corvendale::Testing
