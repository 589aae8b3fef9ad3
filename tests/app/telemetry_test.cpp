/*
 * Tests the telemetry path as Main::Create wires it: datagrams become entities, missions and
 * current values, and a loaded recording feeds those values too.
 */
#include "app/main_component.h"
#include "core/records/entities.h"
#include "core/records/telemetry_values.h"
#include "services/listeners.h"
#include "telemetry/providers/mission_provider.h"
#include "telemetry/sources/video_sync_source.h"
#include "tests/engine/support/scene_test.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::App {
namespace {

using testing::ElementsAre;

class TelemetryWiringTest : public Testing::SceneTest {
 protected:
  TelemetryWiringTest() { Main::Create({}); }

  Testing::EnvelopeBuilder drone;
};

TEST_F(TelemetryWiringTest, DatagramsBecomeValuesEntitiesAndMissions) {
  std::vector<std::string> names;
  // The listeners and the mission subscription are destroyed before `names`, which their callbacks
  // write to.
  Listeners listeners;
  listeners.OnEntityAppear<Vehicle2Entity>([&](const Vehicle2Entity& entity) { names.push_back(entity.Name); });
  const auto missions = Services::Get<Telemetry::IMissionProvider>().OnMission([&](const Mission& mission) {
    names.push_back(fmt::format("{} {}", mission.Name, mission.Waypoints.back().Altitude));
  });

  Testing::EnvelopeSender sender;
  sender.Send(drone.Vehicle("name: 'Kestrel'"));
  // Part 1 of the points comes before the mission and before part 0, yet its altitude 20 must end
  // up as the last waypoint, giving "Survey 20".
  sender.Send(drone.Points({1, 1}, {{{60, 25}, 20}}, 1, 2));
  sender.Send(drone.Mission({1, 1}, "name: 'Survey'"));
  sender.Send(drone.Points({1, 1}, {{{60, 25}, 10}}, 0, 2));
  sender.Send(drone.Points({1, 2}, {{{60, 25}, 30}}));
  sender.Send(drone.Mission({1, 2}, "name: 'Return'"));
  sender.Send(drone.Telemetry("altitude_agl: 42"));
  // The altitude is sent last, so the names are compared only after it has arrived.
  ASSERT_TRUE(RunInRealTimeUntil([] { return Services::CurrentTelemetryValue<AltitudeAgl>().Value == 42; }));
  EXPECT_THAT(names, ElementsAre("Kestrel", "Survey 20", "Return 30"));
}

TEST_F(TelemetryWiringTest, TheDemoReplayFeedsTheHub) {
  auto& replay = Services::Get<Telemetry::TelemetrySourceVideoSync>();
  replay.Load(AsBytes(Testing::Recording({drone.Telemetry("satellite_count: 9")})));
  replay.Play();
  // No frame runs after Play, so the first record must already be delivered when Play returns.
  EXPECT_EQ(Services::CurrentTelemetryValue<SatelliteCount>().Value, 9);
}

}  // namespace
}  // namespace Corvendale::App
