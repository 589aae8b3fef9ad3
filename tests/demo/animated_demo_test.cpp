/*
 * Flies the animated drone and the debug drones in a built scene and checks what comes out as
 * telemetry, events, messages and envelopes. A test switches the demo state, lets frames or a span
 * of time run, and then reads the newest values or compares counts taken before and after. Tests
 * of a running demo call Launch first, which stops the demo at its start and waits until the
 * application state is calibrated. Finding or losing a peer stands for a real drone coming and
 * going.
 */
#include "core/records/entities.h"
#include "core/records/telemetry_values.h"
#include "demo/animated_drone_manager.h"
#include "demo/debug_drones.h"
#include "demo/demo_flight.h"
#include "demo/demo_manager.h"
#include "services/events/application_events.h"
#include "services/events/calibration_events.h"
#include "services/events/drone_events.h"
#include "tests/demo/support/demo_test.h"

namespace Corvendale::Testing {
namespace {

using namespace Demo;
using namespace Engine;
using enum DemoModeState;

constexpr std::string_view kConnected = "Transmitter connected successfully";
constexpr std::string_view kLost = "CAUTION! Transmitter connection lost!";

// The plain auto return type makes a copy, so a value kept by a test doesn't change when later
// telemetry arrives.
template <class T>
auto Newest() {
  return Services::CurrentTelemetryValue<T>().Value;
}

bool IsCalibrated() {
  return Services::CurrentEventValue<ApplicationStateEvent>().State == ApplicationStates::Calibrated;
}

// Without the clip, which runs by the machine's clock.
class AnimatedDemoTest : public DemoTest {
 public:
  // The scene has to be built first, as the manager is looked up in it.
  AnimatedDemoTest() {
    BuildDemo();
    scene.FindComponent<DemoManager>()->SetEnabled(false);
  }

  // A failed ASSERT here leaves only this method: the test is marked as failed, but its body goes
  // on.
  void Launch() {
    RunFrames(3);
    Switch(DemoOnStop);
    ASSERT_TRUE(RunUntil(IsCalibrated));
  }

  Object& drone() { return *stage.worldRoot.Find("Animated drone"); }
};

TEST(DemoFlight, StaysAboveGroundAndInThePilotsViewAndLoopsWithoutAJump) {
  // Starting a second early and ending a second late takes the check across both ends of the loop.
  // At steps of 0.05 s, the limits of 0.6 m and 1.5 degrees allow 12 m and 30 degrees a second.
  for (float seconds = -1; seconds < kFlightSeconds + 1; seconds += 0.05F) {
    const Vec3 position = FlightAt(seconds).position;
    // The direction from an eye 1.7 m above the ground, kPilotDistanceMetres behind the flight's
    // origin.
    const Vec3 seen = position - Vec3(0, 1.7F, -kPilotDistanceMetres);
    ASSERT_GE(position.y, 0) << seconds;
    ASSERT_LT(Angle(seen, kForward), 26) << seconds;
    ASSERT_LT(Distance(position, FlightAt(seconds + 0.05F).position), 0.6F) << seconds;
    ASSERT_LT(std::abs(DeltaAngle(FlightAt(seconds).headingDeg, FlightAt(seconds + 0.05F).headingDeg)), 1.5F);
  }
}

TEST_F(AnimatedDemoTest, AnchorsTheWorldConnectsAndReportsTheFlight) {
  Launch();
  EXPECT_THAT(drone().Position(), IsNear({0, 0, kPilotDistanceMetres}, 0.01F));
  EXPECT_EQ(events.Last<BatteryLevelEvent>(BatteryLevelTarget::RC).BatteryLevel, 0.66F);
  ASSERT_FALSE(missions.empty());
  EXPECT_EQ(missions.back().Name, "Test mission");
  EXPECT_EQ(missions.back().Waypoints.size(), 5U);

  // Counted after the launch, so that the later comparison shows that playing doesn't anchor the
  // world again.
  const auto anchorings = events.Count<WorldAnchorPositionSetEvent>();
  Switch(DemoOnPlay);
  RunFor(21s);
  EXPECT_THAT(drone().LocalPosition(), IsNear(FlightAt(21).position, 0.3F));
  // At about 7.5 m/s, 2 m leaves room for a sample roughly a quarter of a second old.
  EXPECT_THAT(ReportedPlace(), IsNear(drone().LocalPosition(), 2));
  EXPECT_NEAR(Newest<DroneAttitude>().Yaw, 356, 1.5);
  EXPECT_NEAR(Newest<DroneVelocity>().X, 7.5, 0.5);
  EXPECT_EQ(Newest<GimbalAttitude>().Pitch, kCameraPitchDeg);
  EXPECT_EQ(events.Count<WorldAnchorPositionSetEvent>(), anchorings);
  EXPECT_EQ(CountMessages(kConnected), 1U);

  Switch(DemoOnStop);
  RunFor(1s);
  EXPECT_THAT(ReportedPlace(), IsNear(kZero, 0.01F));
  EXPECT_EQ(Newest<DroneVelocity>(), Velocity(0, 0, 0));
}

TEST_F(AnimatedDemoTest, TheOriginLocksWhereverTheNudgeFallsBetweenSamples) {
  Launch();
  // Each round shifts the nudge by more frames against the sampling. The origin gets 600 ms to
  // settle; the half second after the clear must then bring no further origin and no false speed.
  for (int offset = 0; offset < 10; ++offset) {
    RunFrames(offset);
    Services::Send(WorldOriginPositionEvent(kZero));
    RunFor(600ms);
    events.Clear();
    RunFor(500ms);
    EXPECT_EQ(events.Count<OriginLocationEvent>(), 0U) << offset;
    EXPECT_EQ(Newest<DroneVelocity>().X, 0) << offset;
  }
}

TEST_F(AnimatedDemoTest, FollowsTheClipAndKeepsToItsTownWhenAnchoredAgainInFlight) {
  Launch();
  Switch(DemoOnPlay);
  RunFor(10s);
  // Anchoring again in flight puts the reported place back at the origin, with the drone still
  // armed.
  Services::Send(GenericEnumEvent(GenericEnumTarget::TriggerPosHeadingRecalibration));
  RunFor(1s);
  EXPECT_THAT(ReportedPlace(), IsNear(kZero, 0.01F));
  EXPECT_TRUE(Newest<IsArmed>());

  Switch(DemoOnPlay);
  RunFor(450ms);
  // The clip's time overrides the drone's own: from 30 s, three more seconds of frames lead to the
  // flight's place at 33 s.
  clip->OnFrameReady.Send(30);
  RunFor(3s);
  ASSERT_TRUE(IsCalibrated());
  EXPECT_THAT(drone().LocalPosition(), IsNear(FlightAt(33).position, 0.3F));
  EXPECT_THAT(ReportedPlace(), IsNear(drone().LocalPosition(), 2));
}

TEST_F(AnimatedDemoTest, TheGamepadSteersOnlyThePausedDrone) {
  Launch();
  RunFor(1s);
  // The quarter turn points the drone's nose along x, so a move of 6 on x and none on z shows that
  // steering follows its heading.
  drone().SetLocalRotation(Euler(0, 90, 0));
  user.SetAxis(Axis::RightStickY, -1);
  user.SetAxis(Axis::LeftStickY, -1);
  user.SetAxis(Axis::RightTrigger, 1);
  RunFrames();
  // Read after the frame has run, so the difference holds just the one step made by hand below.
  const Vec3 before = drone().LocalPosition();
  Steering().Step(drone());
  EXPECT_THAT(drone().LocalPosition() - before, IsNear({6, 6, 0}));
  RunFor(1s);
  EXPECT_GT(ReportedPlace().x, 15);

  Switch(DemoOnPlay);
  RunFor(500ms);
  // Playing starts from the flight's beginning, and the place the drone was steered to is dropped.
  EXPECT_THAT(ReportedPlace(), IsNear(kZero, 0.01F));
}

TEST_F(AnimatedDemoTest, ARealPeerEndsTheDemoWithOneLastSampleAndNoFakeLink) {
  Launch();
  RunFrames(2);
  FindPeer();
  RunFrames(2);
  EXPECT_FALSE(drone().IsActiveSelf());
  EXPECT_FALSE(Newest<IsArmed>());
  EXPECT_FALSE(events.Last<DroneModelPositionEvent>().HasPosition);

  const int envelopes = envelopeCount;
  // While the peer is there, no demo state may send an envelope or announce a link.
  for (const DemoModeState state : {RealDroneConnected, DemoOff, DemoOnPlay}) {
    Switch(state);
    RunFor(300ms);
  }
  EXPECT_EQ(envelopeCount, envelopes);
  EXPECT_EQ(CountMessages(kConnected), 1U);
  EXPECT_EQ(CountMessages(kLost), 0U);

  // With the peer gone the demo may send again. The launch gave the first connected message;
  // stopping gives the second, and switching off the only lost one.
  Services::Get<Links::IPeerDiscovery>().OnPeerLost.Send("10.0.0.2");
  Switch(DemoOnStop);
  EXPECT_GT(envelopeCount, envelopes);
  Switch(DemoOff);
  EXPECT_EQ(CountMessages(kConnected), 2U);
  EXPECT_EQ(CountMessages(kLost), 1U);
}

TEST_F(AnimatedDemoTest, NothingStartsInAFlight) {
  // The fixture disabled the manager; without it, a clip that doesn't play would prove nothing.
  scene.FindComponent<DemoManager>()->SetEnabled(true);
  Services::Send(ActivityLaunchedEvent("Flight"));
  for (const DemoModeState state : {DemoOff, RealDroneConnected, DemoOnStop, DemoOnPlay}) {
    Switch(state);
    RunFor(2s);
  }
  EXPECT_EQ(envelopeCount, 0);
  EXPECT_EQ(events.Count<TransmitterConnectionStateEvent>(), 0U);
  EXPECT_FALSE(drone().IsActiveSelf());
  EXPECT_FALSE(clip->IsPlaying());
  EXPECT_FALSE(IsCalibrated());
}

TEST_F(AnimatedDemoTest, TheDebugDronesOnlyLeaveTheirSettingsWithoutTheNewMarkerSystem) {
  RunFrames(2);
  EXPECT_EQ(scene.Find("Debug drones"), nullptr);
  EXPECT_EQ(UserDataFile::Load().DemoSettings.value().size(), 2U);
}

TEST_F(AnimatedDemoTest, DebugDronesTakeTheirStoredValuesAndTheFocusedOneIsSteered) {
  const DemoSetting stored{
      .IdLo = 5, .IdHi = 7, .Latitude = 60.2255, .Longitude = 25.13, .MissionPoints = {{{60, 25, 9}}}};
  // Stored before the launch, so that the drones find these values when they start.
  UserDataFile::Update([&](UserData& data) {
    data.ExperimentalNewMarkerSystemUsed = true;
    data.DemoSettings = {stored};
  });
  Launch();
  EXPECT_EQ(envelopeCount, 0);
  ASSERT_TRUE(RunUntil([this] { return events.Count<PilotFocusEvent>() > 0; }));
  EXPECT_EQ(events.Last<DroneFocusEvent>().Id, (Uuid{7, 5}));
  const Uuid pilot = events.Last<PilotFocusEvent>().Id;
  // Cross-multiplied, this says that the pilot id's halves stand in the same ratio as the drone's
  // 7 and 5: {14, 10} would pass, as 14 * 5 = 10 * 7.
  EXPECT_EQ(pilot.MostSignificantBits * 5, pilot.LeastSignificantBits * 7);
  ASSERT_EQ(missions.size(), 2U);
  EXPECT_EQ(missions.front().MissionId, (Uuid{15, 14}));

  RunFor(1s);
  const Vec3 before = ReportedPlace();
  EXPECT_NEAR(before.z, 55.7, 0.5);
  user.SetAxis(Axis::RightStickX, 1);
  RunFor(1s);
  EXPECT_THAT(ReportedPlace() - before, IsNear({4.3F, 0, 0}, 0.3F));

  // The focus goes to an id other than the steered drone's, which must then fall silent.
  Services::Send(IndicatorFocusEvent(Uuid{1, 1}));
  const int envelopes = envelopeCount;
  RunFor(1s);
  EXPECT_EQ(envelopeCount, envelopes);
}

TEST_F(AnimatedDemoTest, TheFocusedDebugDroneKeepsRenewingItsVehicleRecordWhileTheDemoPlays) {
  UserDataFile::Update([](UserData& data) { data.ExperimentalNewMarkerSystemUsed = true; });
  Launch();
  ASSERT_TRUE(RunUntil([this] { return events.Count<PilotFocusEvent>() > 0; }));
  Switch(DemoOnPlay);
  // Longer than the HUD waits for a vehicle record before it counts the drone lost.
  RunFor(8s);
  const auto& vehicle = Services::CurrentTelemetryValue<VehicleEntity>();
  EXPECT_EQ(vehicle.Id, events.Last<DroneFocusEvent>().Id);
  EXPECT_LE(Clock::UnixMilliseconds() - vehicle.Timestamp, 1000U);
}

TEST_F(DemoTest, TheUngatedDebuggerSendsOneCycleForEachDemoState) {
  AddObject().Add<DroneLocationDebugger>().editorList = {AddObject("One").Add<DroneValues>()};
  RunFrames(3);
  Switch(DemoOnStop);
  Switch(DemoOnPlay);
  RunFor(6s);
  // Two switches give two cycles, with six envelopes and one lost message for each cycle.
  EXPECT_EQ(envelopeCount, 6);
  EXPECT_EQ(CountMessages(kLost), 2U);
  EXPECT_TRUE(missions.empty());
  EXPECT_EQ(events.Last<WorldOriginHeadingEvent>().HeadingAngle, 10);
}

}  // namespace
}  // namespace Corvendale::Testing
