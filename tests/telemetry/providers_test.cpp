/*
 * Feeds built envelopes through one telemetry source and checks what the alarm and mission
 * providers make of them. Both providers hang on the same `hub`, and the tests check right after
 * `Raise`, so they rely on delivery being finished when it returns. Alarms are read back from the
 * inherited `events`, missions from the vector that the fixture's own subscription fills. Each
 * test gets a new fixture, so no held waypoint parts carry over.
 */
#include <malloc.h>

#include "services/events/alarm_events.h"
#include "telemetry/providers/alarms_provider.h"
#include "telemetry/providers/mission_provider.h"
#include "tests/services/support/services_test.h"
#include "tests/support/log_capture.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale::Telemetry {
namespace {

using testing::ElementsAre;

class ProvidersTest : public Testing::ServicesTest {
 protected:
  static constexpr Uuid kSurvey{1, 1};
  static constexpr Uuid kInspection{1, 2};

  // `EnvelopeBuilder::Points` writes the height as `altitudeAgl` whatever the mode, so a waypoint
  // has to be above ground level to compare equal after the round trip.
  static LocationAlt Waypoint(double height) { return {{60, 25}, height, AltitudeMode::AboveGroundLevel}; }
  void Raise(const DataEnvelope& envelope) { hub.OnData.Send(envelope); }

  // The order of the members matters: the providers take `hub` by reference, and `announcements`
  // uses `provider` and `missions`. Being last, the subscription is also the first to be
  // destroyed.
  ITelemetrySource hub;
  AlarmsProvider alarms{hub};
  MissionProvider provider{hub};
  Testing::EnvelopeBuilder drone;
  std::vector<Mission> missions;
  Subscription announcements = provider.OnMission([this](const Mission& mission) { missions.push_back(mission); });
};

TEST_F(ProvidersTest, SendsTheThreeAlarmsOfATelemetrySample) {
  Raise(drone.FullTelemetry());
  const std::uint64_t at = drone.LastTimestamp();
  EXPECT_THAT(events.All<SystemStatusEvent>(),
              ElementsAre(SystemStatusEvent(at, drone.Id(), "Strong wind", true, SystemStatusWarningLevel::Warning)));
  EXPECT_THAT(events.All<AdsbWarningEvent>(),
              ElementsAre(AdsbWarningEvent(at, drone.Id(), "461F32", AdsbWarningLevel::Level2,
                                           AdsbRelativeDirection::NorthEast, 225.0F, 1800, 60.18, 24.96)));
  EXPECT_THAT(events.All<DiagnosticsEvent>(), ElementsAre(DiagnosticsEvent(at, drone.Id(), DiagnosticType::Gimbal, 1,
                                                                           4003, "Gimbal stuck", "Land and check")));
}

TEST_F(ProvidersTest, OnlyThePresenceOfItsKeyFieldRaisesAnAlarm) {
  Raise(drone.Telemetry("system_status_is_urgent: true adsb_warning_level: LEVEL_4 diagnostic_reason: 'x'"));
  Raise(drone.Values(
      "entity_type: UAV values_dji { system_status_message: 'x' adsb_icao_code: 'x' diagnostic_code: 1 }"));
  // The key fields are present here but hold empty strings and a zero code, so presence is told
  // apart from value. The two sends account for the counts of 2 below if the envelopes before them
  // add nothing and a repeat is not swallowed.
  const DataEnvelope empty = drone.Telemetry("system_status_message: '' adsb_icao_code: '' diagnostic_code: 0");
  Raise(empty);
  Raise(empty);
  EXPECT_EQ(events.Count<SystemStatusEvent>(), 2U);
  EXPECT_EQ(events.Count<AdsbWarningEvent>(), 2U);
  EXPECT_EQ(events.Count<DiagnosticsEvent>(), 2U);
}

TEST_F(ProvidersTest, JoinsAMissionWithItsPartsInIndexOrderAndFollowsItsState) {
  Raise(drone.Points(kSurvey, {Waypoint(3)}, 1, 2));
  Raise(drone.Mission(kSurvey,
                      "name: 'Survey' state: RUNNING run_state: TURNING next_target: 2 next_target_reached: true"));
  // Taken before the last part is built, because the announced mission carries the time of the
  // mission envelope and not that of the part that completes it.
  const std::uint64_t at = drone.LastTimestamp();
  EXPECT_THAT(missions, ElementsAre());
  Raise(drone.Points(kSurvey, {Waypoint(1), Waypoint(2)}, 0, 2));
  const std::vector waypoints = {Waypoint(1), Waypoint(2), Waypoint(3)};
  EXPECT_THAT(missions, ElementsAre(Mission{kSurvey, at, "Survey", drone.Id(), waypoints, MissionState::Running,
                                            RunState::Turning, 2, true}));

  // Neither number ends up as a state: the expected mission has the defaults, and an empty name
  // since none was sent. The waypoints stay, though no part is sent again.
  Raise(drone.Mission(kSurvey, "state: 9 run_state: 8"));
  Mission replayed;
  // A late subscriber gets the latest mission on subscribing, while the earlier one is not called
  // again, hence still two entries in `missions`.
  const auto late = provider.OnMission([&](const Mission& mission) { replayed = mission; });
  EXPECT_EQ(replayed, (Mission{kSurvey, drone.LastTimestamp(), "", drone.Id(), waypoints}));
  EXPECT_EQ(missions.size(), 2U);
}

TEST_F(ProvidersTest, AnnouncesASecondMissionThatReusesThePointsId) {
  Raise(drone.Mission(kSurvey));
  Raise(drone.Points(kSurvey, {Waypoint(1)}));
  // The builder sets no `points_id`, so both lists share the default one and only the mission id
  // separates them.
  Raise(drone.Points(kInspection, {Waypoint(2)}));
  EXPECT_EQ(missions.size(), 1U);
  Raise(drone.Mission(kInspection));
  ASSERT_EQ(missions.size(), 2U);
  EXPECT_EQ(missions.back().MissionId, kInspection);
  EXPECT_THAT(missions.back().Waypoints, ElementsAre(Waypoint(2)));
}

TEST_F(ProvidersTest, ARepeatedPartReplacesTheHeldOneAndAnotherPointsIdStartsAfresh) {
  Raise(drone.Mission(kSurvey));
  // Part 7 of a list that cannot be completed. The id 5 differs from the default of the parts
  // below, so waypoint 9 must not show up among theirs.
  DataEnvelope endless = drone.Points(kSurvey, {Waypoint(9)}, 7, std::numeric_limits<int>::max());
  endless.mutable_mission_points()->set_points_id(5);
  Raise(endless);
  Raise(drone.Points(kSurvey, {Waypoint(1)}, 0, 2));
  Raise(drone.Points(kSurvey, {Waypoint(2)}, 0, 2));
  EXPECT_THAT(missions, ElementsAre());
  Raise(drone.Points(kSurvey, {Waypoint(3)}, 1, 2));
  ASSERT_EQ(missions.size(), 1U);
  EXPECT_THAT(missions.back().Waypoints, ElementsAre(Waypoint(2), Waypoint(3)));
}

// The bytes in allocations still live, by glibc's count. Freed memory leaves it even if the
// process keeps the pages.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

TEST_F(ProvidersTest, AWaypointListThatNeverEndsIsDroppedOnceItGrowsTooLong) {
  Testing::LogCapture log;
  Raise(drone.Mission(kSurvey));
  const std::size_t before = HeapInUse();
  // The claimed part count is just within the limit, so it is the waypoints that run over: 65
  // parts hold 65,000, and the 66th makes 66,000, above 65,535.
  DataEnvelope endless = drone.Points(kSurvey, std::vector(1000, Waypoint(9)), 0, MissionProvider::kMaxParts);
  endless.mutable_mission_points()->set_points_id(5);
  for (int index = 0; index < 3000; ++index) {
    endless.mutable_mission_points()->set_partindex(index);
    Raise(endless);
  }
  // Without a bound, 3 million waypoints of 32 bytes.
  EXPECT_LT(HeapInUse() - before, 8U << 20U);
  EXPECT_EQ(log.Count("[W] [MissionProvider] Waypoint lists of more than 4096 parts or 65535 waypoints are dropped"),
            1);

  // A list that claims more parts than are kept is dropped at once; the next part starts a list afresh.
  Raise(drone.Points(kSurvey, {Waypoint(1)}, 0, MissionProvider::kMaxParts + 1));
  Raise(drone.Points(kSurvey, {Waypoint(2)}, 0, 2));
  Raise(drone.Points(kSurvey, {Waypoint(3)}, 1, 2));
  ASSERT_EQ(missions.size(), 1U);
  EXPECT_THAT(missions.back().Waypoints, ElementsAre(Waypoint(2), Waypoint(3)));
  // Still one warning, although lists were dropped repeatedly and for both reasons.
  EXPECT_EQ(log.Count("are dropped"), 1);
}

}  // namespace
}  // namespace Corvendale::Telemetry
