/*
 * Takes the full stage through calibration and checks what it publishes: application state, world
 * origin, true north, altitude, and the locations of origin and user. Simulated clicks, pointing
 * and telemetry go in, and the recorded events and the world root's pose are read back. Placing
 * the drone's position comes first and its heading second; together they complete the calibration,
 * which a reset or a new placement undoes. The last test needs no user, as its configuration has
 * the app place itself.
 */
#include "core/records/telemetry_values.h"
#include "core/settings/app_config.h"
#include "services/events/demo_events.h"
#include "services/events/drone_events.h"
#include "services/events/status_events.h"
#include "tests/support/log_capture.h"
#include "tests/ui/support/stage_test.h"
#include "ui/calibration/app_state.h"
#include "ui/calibration/world_root.h"

namespace Corvendale::Ui {
namespace {

using namespace Engine;
using enum ApplicationStates;
using testing::ElementsAre;
using Testing::IsNear;

class Calibration : public Testing::StageTest {
 protected:
  // By the end of this second the state has gone through Starting and Started to Calibrating,
  // which the tests take as their starting point.
  Calibration() { RunFor(1s); }

  // Reads the last state published, which is what listeners know, rather than asking the state's
  // owner.
  ApplicationStates State() const { return events.Last<ApplicationStateEvent>().State; }

  // Until a new event of this type.
  template <class Event>
  double SecondsUntil() {
    const double start = Time::Now();
    // Earlier events of this type may be on record already, so the wait is for the count to grow.
    const std::size_t count = events.Count<Event>();
    EXPECT_TRUE(RunUntil([&] { return events.Count<Event>() > count; }));
    return Time::Now() - start;
  }

  const Testing::LogCapture log;
};

TEST_F(Calibration, TwoHoldsGiveTheOriginAndTrueNorth) {
  EXPECT_THAT(
      events.All<ApplicationStateEvent>(),
      ElementsAre(ApplicationStateEvent(Starting), ApplicationStateEvent(Started), ApplicationStateEvent(Calibrating)));
  // The heading can be set once there is a position, and there is nothing to reset yet.
  EXPECT_FALSE(user.CanClick("Set Drone Heading"));
  EXPECT_FALSE(user.CanClick("Reset Positioning"));
  telemetry.Send<DroneAttitude>(Attitude(30, 0, 0));

  user.Click("Set Drone Position");
  user.Point({4, 0, 0});
  // The shaft settles, is held for 1.8 s, and the anchor follows 0.5 s later.
  EXPECT_NEAR(SecondsUntil<WorldOriginPositionEvent>(), 2.7, 0.2);
  EXPECT_THAT(stage.worldRoot.Position(), IsNear({4, 0, 0}));
  EXPECT_EQ(State(), Calibrating);

  user.Click("Set Drone Heading");
  EXPECT_NEAR(SecondsUntil<TrueNorthDegEvent>(), 4.5, 0.1);
  // The drone is seen along +x, at heading 90, and reports 30 itself, so north lies at 90 - 30 =
  // 60.
  EXPECT_NEAR(events.Last<TrueNorthDegEvent>().Degrees, 60, 0.01);
  EXPECT_NEAR(Heading(stage.worldRoot.Forward()), 60, 0.01);
  EXPECT_EQ(State(), Calibrated);
  EXPECT_EQ(events.Last<StatusMessageEvent>().Message, "Application state is Calibrated. Ready for operations.");
  EXPECT_EQ(scene.Find("Hold indicator"), nullptr);
  EXPECT_FALSE(log.Contains("[E]")) << log.Text();
}

TEST_F(Calibration, TheHoldWaitsForAimStillnessAndTheFloor) {
  user.Click("Set Drone Position");
  RunFor(2900ms);
  EXPECT_EQ(scene.Find("Hold indicator"), nullptr);
  // Each point starts a hold, but moving 0.1 after 1.5 s begins it anew, so 4.5 s of pointing
  // place nothing although one steady hold needs about 2.7 s. The last point, 3 above the floor,
  // places nothing even in 5 s.
  for (const float x : {1.0F, 1.1F, 1.2F}) {
    user.Point({x, 0, 3});
    RunFor(1500ms);
    EXPECT_NE(scene.Find("Hold indicator"), nullptr);
  }
  user.Point({0, 3, 3});
  RunFor(5s);
  EXPECT_EQ(events.Count<WorldOriginPositionEvent>(), 0U);
}

TEST_F(Calibration, ResetIsForADroneOnTheGroundOrTheDemo) {
  Calibrate({0, 0, 5}, 0);
  telemetry.Send<IsFlying>(true);
  EXPECT_FALSE(user.CanClick("Reset Positioning"));
  // The demo lifts the ban on resetting in flight, though telemetry still says the drone is
  // flying. The reset also stops the demo's animation.
  Services::Send(DemoModeControlEvent(DemoModeState::DemoOnPlay));
  user.Click("Reset Positioning");
  EXPECT_EQ(State(), Calibrating);
  EXPECT_EQ(events.Last<DemoAnimationPlayEvent>(), DemoAnimationPlayEvent(false));
  EXPECT_TRUE(user.CanClick("Set Drone Position"));
  EXPECT_FALSE(user.CanClick("Adjust Centering"));
}

TEST_F(Calibration, OnlyPlacingAnAnchorAgainEndsIt) {
  Calibrate({0, 0, 5}, 0);
  // Reset of the anchor makes the position button available again but keeps the calibration; the
  // state falls back when a new anchor is being set.
  Services::Send(WorldAnchorPositionSetEvent(AnchorState::Reset));
  EXPECT_EQ(State(), Calibrated);
  EXPECT_TRUE(user.CanClick("Set Drone Position"));
  Services::Send(WorldAnchorPositionSetEvent(AnchorState::Setting));
  EXPECT_EQ(State(), Calibrating);
}

TEST_F(Calibration, TurningInFlightKeepsTheHeadingFromTheGround) {
  telemetry.Send<DroneAttitude>(Attitude(30, 0, 0));
  Calibrate({2, 1.3F, 5}, 90);
  Services::Send(FloorLevelEvent(-1.5F));
  EXPECT_THAT(stage.worldRoot.Position(), IsNear({2, -1.5F, 5}));
  telemetry.Send<IsFlying>(true);
  // Must not count: north stays at 90 - 30 = 60 from the ground, and two steps of 1° make 62.
  // Taking the heading in flight would give 90 - 170 = -80 before the steps.
  telemetry.Send<DroneAttitude>(Attitude(170, 0, 0));

  user.Click("Adjust Centering");
  EXPECT_FALSE(user.CanClick("Lock"));
  user.Click("+1°");
  user.Click("+1°");
  user.Click("Done");
  EXPECT_EQ(events.Last<TrueNorthDegEvent>().Degrees, 62);
  EXPECT_TRUE(user.CanClick("Lock"));
}

TEST_F(Calibration, AReactorThatStartsLateShowsTheRealState) {
  Calibrate({0, 0, 5}, 0);
  // The state event went out before this reactor existed, so it has to ask for the present state
  // when it starts. It switches its child, not its own object, and so can go on listening while
  // the child is hidden.
  Object& child = AddObject().Add<AppStateReactor>(Calibrated).Owner().AddChild();
  RunFrames();
  EXPECT_TRUE(child.IsActiveSelf());
  Services::Send(GenericEnumEvent(GenericEnumTarget::TriggerPosHeadingRecalibration));
  EXPECT_FALSE(child.IsActiveSelf());
}

TEST_F(Calibration, TheFloorShowsOnlyWhileItIsObserved) {
  Services::Send(SpatialMeshEvent(SpatialMeshDisplayOption::Visible, true));
  Services::Send(SpatialMeshEvent(SpatialMeshDisplayOption::Visible, false));
  RunFor(200ms);
  EXPECT_EQ(scene.Find("Floor grid"), nullptr);
  user.Click("Set Drone Position");
  RunFor(200ms);
  EXPECT_NE(scene.Find("Floor grid"), nullptr);
  EXPECT_THAT(events.All<FloorLevelEvent>(), ElementsAre(FloorLevelEvent(0)));
}

TEST_F(Calibration, AltitudeIsPublishedOnceAFrameAndIsZeroOnTheGround) {
  // All three arrive before a frame runs, so the last one, 12.5, is what gets published. The two
  // further frames bring no new value and no event.
  for (const double height : {1.0, 2.0, 12.5}) telemetry.Send<AltitudeAgl>(height);
  RunFrames(3);
  ASSERT_EQ(events.Count<DroneAltitudeEvent>(), 1U);
  const DroneAltitudeEvent flying = events.Last<DroneAltitudeEvent>();
  EXPECT_EQ(flying.Value, 12.5F);
  telemetry.Send<IsFlying>(false);
  RunFrames();
  // Landing sets the value to 0 but keeps the timestamp of the last altitude.
  EXPECT_EQ(events.Last<DroneAltitudeEvent>(), DroneAltitudeEvent(flying.Timestamp, 0));
}

TEST_F(Calibration, TheOriginFreezesOnceTheDroneHasMovedAndHasALocation) {
  const auto originAfter = [this](double latitude) {
    telemetry.Send<DroneLocation>(Location(latitude, 25));
    return events.Last<OriginLocationEvent>().Origin.Latitude;
  };
  telemetry.Send<IsArmed>(true);
  telemetry.Send<IsFlying>(true);
  // The drone has moved but has no location yet, so nothing is published. The first location, 60,
  // is then published and frozen at once, and 61 leaves it alone.
  telemetry.Send<DroneVelocity>(Velocity(5, 0, 0));
  EXPECT_EQ(events.Count<OriginLocationEvent>(), 0U);
  EXPECT_EQ(originAfter(60), 60);
  EXPECT_EQ(originAfter(61), 60);

  // A new placement: the next update, a velocity too, publishes the origin again.
  Calibrate({0, 0, 5}, 0);
  const std::size_t published = events.Count<OriginLocationEvent>();
  // Publishes 61, the latest location, which had been kept while the origin was frozen. This
  // velocity does not freeze the origin, as 62 and 63 still move it; the next one does, so 64
  // leaves it at 63.
  telemetry.Send<DroneVelocity>(Velocity(0.06, 0, 9));
  ASSERT_EQ(events.Count<OriginLocationEvent>(), published + 1);
  EXPECT_EQ(events.Last<OriginLocationEvent>().Origin.Latitude, 61);
  EXPECT_EQ(originAfter(62), 62);
  EXPECT_EQ(originAfter(63), 63);
  telemetry.Send<DroneVelocity>(Velocity(0, 0.06, 0));
  EXPECT_EQ(originAfter(64), 63);
}

// Each location once, also from a sender whose coarse clock gives several the same stamp; the velocity of the same
// envelope does not publish the location again.
TEST_F(Calibration, TheOriginFollowsEachLocationOnceWhateverItsTimestamp) {
  // The last two locations are alike in value and stamp, so neither can serve to tell a new one
  // from one already handled.
  for (const double latitude : {60.0, 61.0, 61.0}) {
    const std::size_t published = events.Count<OriginLocationEvent>();
    DroneLocation location;
    location.Timestamp = 1000;
    location.Value = Location(latitude, 25);
    telemetry.SendRecord(location);
    DroneVelocity velocity;
    velocity.Timestamp = 1000;
    telemetry.SendRecord(velocity);
    // Counted after both records: the location adds one and the velocity must add none.
    ASSERT_EQ(events.Count<OriginLocationEvent>(), published + 1) << latitude;
    EXPECT_EQ(events.Last<OriginLocationEvent>().Origin.Latitude, latitude);
  }
}

TEST_F(Calibration, TheUserIsAtTheControllerUntilTheHeadCanBeLocated) {
  const Location origin(60, 25);
  telemetry.Send<RcLocation>(Location(59, 24));
  telemetry.Send<DroneLocation>(origin);
  RunFor(200ms);
  EXPECT_EQ(events.Last<UserLocationEvent>().Location, Location(59, 24));

  // North lies along x, so a user on the -z side of the drone stands east of it.
  Calibrate({0, 0, 100}, 90);
  RunFor(200ms);
  // The head is 100 from the origin towards -z, at heading 180. With north at 90 that is a bearing
  // of 180 - 90 = 90, due east: easting 100, northing 0.
  const LocationCartesian user = events.Last<UserLocationEvent>().Location.ToLocationCartesian(origin.ToMercator());
  EXPECT_NEAR(user.Easting, 100, 0.01);
  EXPECT_NEAR(user.Northing, 0, 0.01);
  events.Clear();
  RunFor(1s);
  // Nothing has moved since, so the location is not sent again.
  EXPECT_EQ(events.Count<UserLocationEvent>(), 0U);
}

using AutomaticPlacement = Testing::ServicesTest;

TEST_F(AutomaticPlacement, CalibratesInTheFrameAfterTheStart) {
  auto config = std::make_shared<AppConfig>();
  config->autoSetInitialHeadingAndPosition = true;
  // Registered before the manager is added, so that the setting is there when the manager starts.
  services->Add(config);
  AddObject().Add<AppStateManager>();
  RunFrames(2);
  EXPECT_EQ(events.Last<ApplicationStateEvent>().State, Calibrated);
  EXPECT_EQ(events.Last<WorldOriginPositionEvent>().Position, Vec3(0, 0, 5));
}

}  // namespace
}  // namespace Corvendale::Ui
