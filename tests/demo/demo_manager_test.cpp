/*
 * Tests the ways a demo can be shown: the generated clip, a recorded flight tied to the clip's
 * frames, and a drone that follows a target in the scene. The recording is built here from the
 * same flight formula, so the expected envelope counts follow from its sample rate. Tests that
 * need decoded video wait in real time; the others advance the scene or send the clip's signals by
 * hand. The last test covers the placing of the world when no floor is found.
 */
#include "demo/demo_manager.h"

#include "core/settings/data_folder.h"
#include "demo/demo_flight.h"
#include "engine/assets/assets.h"
#include "mapkit/demo_area.h"
#include "services/events/calibration_events.h"
#include "tests/demo/support/demo_test.h"
#include "tests/support/files.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale::Testing {
namespace {

using namespace Demo;
using namespace Engine;
using enum DemoModeState;

// The demo flight at ten samples a second; the camera starts recording after the first.
std::string RecordedFlight() {
  std::vector<DataEnvelope> envelopes;
  // The flight's metres are laid out around the demo area's own point, then turned back into
  // latitude and longitude.
  const auto takeOff = Location(MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude).ToMercator();
  for (int sample = 0; sample < kFlightSeconds * 10; ++sample) {
    const Vec3 place = FlightAt(sample / 10.0F).position;
    const Location location = LocationCartesian(place.x, place.z, takeOff).ToLocation();
    // Doubled braces come out as single ones, and the bool prints as true or false. Sample 25 gets
    // 1002 seconds and 500000000 nanos.
    envelopes.push_back(Envelope(fmt::format(
        "entity_values {{ timestamp {{ seconds: {} nanos: {} }} entity_type: UAV location {{ latitude: {} longitude: "
        "{} "
        "}} altitude {{ aboveGroundLevel: {} }} values_dji {{ is_recording_video: {} }} }}",
        1000 + sample / 10, sample % 10 * 100'000'000, location.Latitude, location.Longitude, place.y, sample > 0)));
  }
  return Recording(envelopes);
}

TEST_F(DemoTest, TheClassicDemoPlaysTheGeneratedClipOnceForEachPlay) {
  BuildDemo();
  RunFrames(3);
  Switch(DemoOnPlay);
  // Decoding runs by the machine's clock, so simulated frames alone would not bring a picture.
  ASSERT_TRUE(RunInRealTimeUntil([this] { return clip->CurrentVideoTexture() != nullptr; }));
  EXPECT_EQ(clip->CurrentVideoTexture()->Width(), 640);
  Switch(DemoOnPlay);
  EXPECT_NE(clip->CurrentVideoTexture(), nullptr);
  Switch(DemoOnStop);
  EXPECT_FALSE(clip->IsPlaying());
}

TEST_F(DemoTest, TheRecordedDemoFollowsTheClipsFramesUntilARealDroneComes) {
  // The recording must be on disk before the demo plays.
  WriteFile(DataFolder() / "flight.bytes", RecordedFlight());
  auto& syncer = AddObject().Add<TelemetrySyncer>();
  syncer.demoVideoHandler = AddObject().Add<DemoVideoHandler>();
  syncer.demoVideoHandler->playerVideoSource = syncer.videoSource = clip;
  syncer.demoVideoHandler->demoVideoClip = AssetPath(kClipAsset);
  syncer.telemetryFile = DataFolder() / "flight.bytes";
  Switch(DemoOnPlay);
  ASSERT_TRUE(RunInRealTimeUntil([this] { return ReportedPlace().y > 0.1F; }));
  EXPECT_TRUE(clip->IsPlaying());

  // Recording starts at sample 1, so 49.95 s of the clip is 50.05 s of the flight: samples 0 to
  // 500 are due, 501 in all.
  clip->OnFrameReady.Send(49.95);
  EXPECT_EQ(envelopeCount, 501);
  clip->OnLoopPointReached.Send(kFlightSeconds);
  EXPECT_EQ(envelopeCount, 502);

  Switch(RealDroneConnected);
  EXPECT_FALSE(clip->IsPlaying());
  // A frame that arrives after the real drone has connected must send nothing.
  clip->OnFrameReady.Send(60);
  RunFor(1s);
  EXPECT_EQ(envelopeCount, 502);

  Switch(DemoOnStop);
  EXPECT_THAT(ReportedPlace(), IsNear(kZero, 0.01F));
}

TEST_F(DemoTest, TheNewDemoReplacesTheSyntheticDroneAndFollowsItsTarget) {
  BuildDemo();
  auto& manager = *scene.FindComponent<DemoManager>();
  manager.newDemo = true;
  manager.animatedDrone = AddObject("Drone");
  manager.targetToFollow = scene.Root().AddChild("Target", {1, 2, 3});
  manager.initialDroneHeading = 40;
  // The indicator's quarter turn is what the manager's owner must take over: its forward ends up
  // pointing right.
  AddObject("HeadingIndicator").SetRotation(Euler(0, 90, 0));
  Object& buttons = AddObject().Add<DemoModeButtonsEnabler>().Owner();
  RunFrames(3);
  Switch(DemoOff);
  EXPECT_FALSE(manager.animatedDrone->IsActiveSelf());
  EXPECT_FALSE(buttons.IsActiveSelf());

  Switch(DemoOnPlay);
  RunFor(1s);
  EXPECT_TRUE(manager.animatedDrone->IsActiveSelf());
  EXPECT_TRUE(buttons.IsActiveSelf());
  EXPECT_EQ(events.Last<WorldOriginHeadingEvent>().HeadingAngle, 40);
  // Until the origin's location is known the owner stays at zero; only the event below lets it go
  // to the target.
  EXPECT_THAT(manager.Owner().Position(), IsNear(kZero));
  Services::Send(OriginLocationEvent(Location(60, 25)));
  RunFor(1s);
  EXPECT_THAT(manager.Owner().Position(), IsNear({1, 2, 3}));
  EXPECT_THAT(manager.Owner().Forward(), IsNear(kRight));
  // No envelope at all shows that the synthetic drone stayed out of this demo.
  EXPECT_EQ(envelopeCount, 0);

  FindPeer();
  EXPECT_FALSE(buttons.IsActiveSelf());
}

using WorldPlacementTest = ServicesTest;

TEST_F(WorldPlacementTest, GivesUpOnTheFloorAfterThreeSeconds) {
  class Placer : public Component {
    // Placing starts with the component, at a height of -2 that the outcome must not keep.
    void Start() override { placement.Start({1, -2, 5}, 10); }
    WorldPlacement placement{*this};
  };
  AddObject().Add<Placer>();
  // After 3.4 s the search for the floor is still on; a second later it has ended, with the height
  // set to 0, x and z kept and the mesh observation off.
  RunFor(3400ms);
  EXPECT_EQ(events.Last<WorldAnchorPositionSetEvent>().State, AnchorState::Setting);
  EXPECT_TRUE(events.Last<SpatialMeshEvent>().IsOberving);
  RunFor(1s);
  EXPECT_EQ(events.Last<WorldAnchorPositionSetEvent>().Position, Vec3(1, 0, 5));
  EXPECT_FALSE(events.Last<SpatialMeshEvent>().IsOberving);
}

}  // namespace
}  // namespace Corvendale::Testing
