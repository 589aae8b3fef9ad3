/*
 * Assembles the demo under the stage: the animated drone with its managers, the debug drones, and
 * the emulated drone with its model handler. BuildDemo gives each builder a new child object, and
 * the builder adds the components and links them to one another. The synthetic drones start from
 * small DroneSetup records, which SetUp expands into full drone values around the demo area's
 * take-off point. The clip source is shared, as the video handler plays it and its frames keep the
 * flight animator in step.
 */
#include "demo/scene/demo_scene.h"

#include "audio/cues.h"
#include "demo/animated_drone_manager.h"
#include "demo/debug_drones.h"
#include "demo/demo_flight.h"
#include "demo/demo_manager.h"
#include "demo/model/drone_models.h"
#include "demo/scene/quadcopter.h"
#include "engine/assets/assets.h"
#include "mapkit/demo_area.h"
#include "panels/pointing/target_engagement.h"
#include "panels/view/visibility.h"

namespace Corvendale::Demo {

using namespace Engine;

namespace {

// SetUp places the pilot this same distance behind each drone's home, so the room and the map
// agree on where the user stands.
constexpr Vec3 kTakeOffInRoom{0, 0, kPilotDistanceMetres};
constexpr float kDemoModelSize = 1.4F;
constexpr float kLowestWaypointMetres = 20;  // the icon of a lower one would hide the drone that flies at it
// The upper half of the id is common to the synthetic drones, so each setup needs an idLo of its
// own.
constexpr std::uint64_t kSyntheticIdHi = 0xDE30;

// The demo drone takes a step every 50 ms, a debug drone in every frame.
constexpr Steering kDemoSteering{.movementSpeed = 0.2F, .climbSpeed = 0.12F, .rotationSpeed = 4, .turbo = 4};
// The smaller steps make up for their greater number: at 60 frames a second 0.06 comes to 3.6 a
// second, close to the demo drone's 0.2 * 20 = 4.
constexpr Steering kDebugSteering{.movementSpeed = 0.06F, .climbSpeed = 0.035F, .rotationSpeed = 1, .turbo = 4};

// A synthetic drone. Its place is in metres east of, above and north of the demo area's take-off point.
struct DroneSetup {
  const char* name;
  std::uint64_t idLo;
  Vec3 place;
  float batteryLevel;
};

constexpr DroneSetup kDemoDrone{"Demo drone", 1, kZero, 0.86F};
// The first gets the focus, and with it the world origin.
constexpr std::array kDebugDrones{DroneSetup{"Debug drone 1", 2, {0, 3, 0}, 0.74F},
                                  DroneSetup{"Debug drone 2", 3, {14, 9, 32}, 0.52F}};

// Only east and north go into the result. The height in y is dropped, and SetUp stores it
// separately.
Location LocationOf(const Vec3& place) {
  const Location takeOff(MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude);
  return LocationCartesian(place.x, place.z, takeOff.ToMercator()).ToLocation();
}

// Its mission is the demo flight, begun from its own place.
void SetUp(DroneValues& drone, const DroneSetup& setup) {
  // The flight time of a full battery, scaled by the charge: 0.86 gives 1548 seconds.
  constexpr int kFullBatterySeconds = 1800;
  const Location home = LocationOf(setup.place);
  const Location pilot = LocationOf(setup.place + kBack * kPilotDistanceMetres);
  drone.idHi = kSyntheticIdHi;
  drone.idLo = setup.idLo;
  // The drone starts at its home, so both get the same coordinates.
  drone.latitude = drone.homeLatitude = home.Latitude;
  drone.longitude = drone.homeLongitude = home.Longitude;
  drone.rcLatitude = pilot.Latitude;
  drone.rcLongitude = pilot.Longitude;
  drone.altitudeAgl = setup.place.y;
  drone.isHomeLocationSet = true;
  drone.batteryLevel = setup.batteryLevel;
  drone.remainingFlightTimeSeconds = static_cast<int>(setup.batteryLevel * kFullBatterySeconds);
  drone.batteryNeededToGoHomePercentage = 14;
  drone.batteryNeededToLandFromCurrentHeightPercentage = 6;
  drone.maxRadiusAircraftCanFlyAndGoHomeMeters = 2400;
  drone.uplinkSignalQuality = drone.downlinkSignalQuality = drone.gnssSignalQuality = 1;
  drone.satelliteCount = 18;
  // Points are appended in the order of the flight and the list is not cleared first, so SetUp
  // should run once for each drone.
  for (const FlightPose& key : kFlightKeys) {
    if (key.position.y < kLowestWaypointMetres) continue;
    const Location point = LocationOf(setup.place + key.position);
    drone.missionPoints.push_back({point.Latitude, point.Longitude, key.position.y});
  }
}

// The body is a child of its own so that the animator can lean it, and the visibility component
// can hide it, while the parent carries only position and heading.
FlightAnimator& BuildAnimatedDrone(Object& drone) {
  drone.SetTag("Drone");
  Object& body = drone.AddChild("Body");
  body.SetLocalScale(kDemoModelSize);
  // In the EFPV view the user's eye is inside it.
  body.Add<Panels::ViewModeElementVisibility>().visibleModes = {TrackingMode::Default, TrackingMode::SkyView,
                                                                TrackingMode::BigMap};
  auto& model = body.Add<DemoDroneBody>();
  // DemoDroneBody uses the prefab and the audio event as soon as it is enabled, so both have to be
  // set before that.
  model.droneModelPrefab = BuildQuadcopter;
  model.setRotorSpeedAudioEvent = Audio::Cues::kRotorSpeed;
  auto& animator = drone.Add<FlightAnimator>();
  animator.body = body;
  return animator;
}

void BuildAnimatedDemo(Object& demo, Object& worldRoot, Video::PlayerVideoSource& clipSource) {
  auto& clip = demo.Add<DemoVideoHandler>();
  clip.playerVideoSource = clipSource;
  clip.demoVideoClip = AssetPath(kClipAsset);
  demo.Add<DemoManager>().demoVideoHandler = clip;

  auto& manager = demo.Add<AnimatedDroneManager>();
  manager.animatedDrone = worldRoot.AddChild("Animated drone");
  manager.animator = BuildAnimatedDrone(*manager.animatedDrone);
  // The animator heeds these frames only while it flies, so the connection can be made here,
  // before any clip plays.
  manager.animator->KeepInStepWith(clipSource.OnFrameReady);
  manager.initialDronePos = kTakeOffInRoom;
  manager.steering = kDemoSteering;
  manager.telemetryEditor = demo.Add<TelemetryEditor>();
  manager.telemetryEditor->gimbalPitchDeg = kCameraPitchDeg;
  // The telemetry editor is filled by the same SetUp as the debug drones, so the demo drone's
  // mission also follows the demo flight.
  SetUp(*manager.telemetryEditor, kDemoDrone);
}

void BuildDebugDrones(Object& drones) {
  auto& debugger = drones.Add<ControlledDroneDebugger>();
  debugger.controlledDrone = drones.AddChild("Controlled drone");
  debugger.initialDronePos = kTakeOffInRoom;
  debugger.initialDroneHeading = 0;
  debugger.steering = kDebugSteering;
  for (const DroneSetup& setup : kDebugDrones) {
    // The list keeps the order of kDebugDrones, on which the focus of the first drone depends.
    // Each drone's values sit on a child object named after its setup.
    SetUp(*debugger.editorList.emplace_back(drones.AddChild(setup.name).Add<DroneValues>()), setup);
  }
}

// The handler creates its models on this same object, so they take their place from it and add
// only their own scale and rotation.
void BuildEmulatedDrone(Object& drone) {
  drone.Add<Panels::EmulationTargetFollower>();
  auto& handler = drone.Add<EmulationModeModelHandler>();
  handler.droneModelPrefab = BuildQuadcopter;
  handler.bracketRingPrefab = BuildBracketRing;
  handler.setRotorSpeedAudioEvent = Audio::Cues::kRotorSpeed;
}

}  // namespace

void BuildDemo(const Ui::Stage& stage, Video::PlayerVideoSource& clipSource) {
  BuildAnimatedDemo(stage.managers.AddChild(kDemoDrone.name), stage.worldRoot, clipSource);
  BuildDebugDrones(stage.worldRoot.AddChild("Debug drones"));
  BuildEmulatedDrone(stage.root.AddChild("Emulated drone"));
}

}  // namespace Corvendale::Demo
