/*
 * Drives the drone model from outside and reads the result back from the scene. The rotor and
 * light behaviours are stepped by hand on a freshly built quadcopter, while the handler that
 * shows, scales and turns the model runs as a scene component fed by telemetry and service events.
 * Telemetry, view mode and recorded events carry over within a test, so the order of its steps
 * matters.
 */
#include <cmath>

#include "demo/model/drone_models.h"
#include "demo/scene/quadcopter.h"
#include "engine/render/render_node.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "tests/services/support/services_test.h"

namespace Corvendale::Testing {
namespace {

using namespace Demo;
using namespace Engine;

class DroneModelTest : public ServicesTest {
 public:
  DroneModelInfo& Build() { return *Instantiate(scene.Root(), "Model", BuildQuadcopter).Get<DroneModelInfo>(); }

  void Step(IDroneModelBehaviour& behaviour, Duration duration) {
    // The behaviour is a local of the test, not a scene component, so it is updated through this
    // subscription. Being local too, the subscription ends with the call; if it lived on, the next
    // Step would update the behaviour twice a frame.
    const Subscription frames = scene.On(Phase::Update, [&] { behaviour.DoUpdate(); });
    RunFor(duration);
  }
};

TEST_F(DroneModelTest, RotorsFollowTheStateAndTheThrust) {
  DroneModelInfo& info = Build();
  DroneModelRotorBehaviour rotors;
  rotors.Initialize(info);
  telemetry.Send<IsArmed>(true);
  Step(rotors, 4s);
  EXPECT_EQ(rotors.NormalizedRotorSpeed, 0.7F);
  const auto angle = [&](int rotor) { return EulerAngles(info.rotors[rotor].rotorTransform->LocalRotation()).y; };
  const float before = angle(0);
  Step(rotors, 10ms);
  // One step of 1/72 s at speed 0.7 turns the rotor by 0.7 * 1800 / 72 = 17.5 degrees.
  EXPECT_NEAR(DeltaAngle(before, angle(0)), 0.7 * 1800 / 72, 0.1);
  EXPECT_NEAR(DeltaAngle(-angle(0), angle(1)), 0, 0.1);

  telemetry.Send<IsFlying>(true);
  telemetry.SendRecord(DroneVelocity{1000, {0, 0, 0}});
  // The velocity changes by 9.81 across gravity within 1000 ms, so the thrust must supply 1 g
  // sideways besides 1 g upwards: sqrt(1 + 1).
  telemetry.SendRecord(DroneVelocity{2000, {0, 0, -9.81}});
  EXPECT_NEAR(rotors.GetInFlightNormalizedTargetRotorSpeed(), std::sqrt(2), 1e-3);
  telemetry.SendRecord(DroneAttitude{1000, {0, 0, 0}});
  telemetry.SendRecord(DroneAttitude{2000, {90, 0, 0}});
  // Taken by itself this sample would mean 90 degrees in 3 ms, or 30000 degrees per second, yet
  // the expected share of the turning stays at 0.18.
  telemetry.SendRecord(DroneAttitude{2003, {180, 0, 0}});
  Step(rotors, 4s);
  EXPECT_NEAR(rotors.NormalizedRotorSpeed, std::sqrt(2) + 0.18, 1e-3);

  // Arithmetic on NaN yields NaN, so one that got into the speed would stay there and also spoil
  // the return to 0 below.
  telemetry.SendRecord(DroneVelocity{3000, {NAN, 0, 0}});
  Step(rotors, 1s);
  EXPECT_TRUE(std::isfinite(rotors.NormalizedRotorSpeed));
  telemetry.Send<IsArmed>(false);
  Step(rotors, 4s);
  EXPECT_EQ(rotors.NormalizedRotorSpeed, 0);
}

TEST_F(DroneModelTest, FrontLightsAreRedAndBackLightsBlinkGreen) {
  DroneModelInfo& info = Build();
  DroneModelLightBehaviour lights;
  lights.Initialize(info);
  const auto glow = [&](int light) {
    return Vec3(info.lightSettings.lights[light]->material.values.Get<Vec4>("_EmissionColor"));
  };
  // The waits add up on the same lights: they are looked at after about 50, 150, 1600 and 1730 ms.
  for (const auto& [wait, green] : {std::pair{50ms, 1}, {100ms, 0}, {1450ms, 0}, {130ms, 1}}) {
    Step(lights, wait);
    EXPECT_EQ(glow(0), Vec3(1, 0, 0));
    EXPECT_EQ(glow(3), Vec3(0, green, 0)) << wait.count();
  }
}

class EmulationModeTest : public ServicesTest {
 public:
  EmulationModeTest() {
    handler.droneModelPrefab = BuildQuadcopter;
    handler.bracketRingPrefab = BuildBracketRing;
    RunFrames();
  }

  void ReportVehicle(bool emulated) {
    telemetry.SendRecord(VehicleEntity({1, 1}, telemetry.NextTimestamp(), "Drone", "", emulated, {}));
  }
  // 0 while no model is shown.
  float SizeIn(ViewMode mode) {
    // This changes the mode as well as reading the size, and the mode stays set for whatever
    // follows.
    Services::Send(ViewModeChangeEvent(mode));
    RunFrames(2);
    const Object* model = scene.FindWithTag("Drone");
    return model != nullptr ? model->LocalScale().x : 0;
  }

  // Added before the constructor body runs, but no frame passes until the body has set both
  // prefabs.
  EmulationModeModelHandler& handler = scene.Root().AddChild("Handler", {1, 2, 3}).Add<EmulationModeModelHandler>();
};

TEST_F(EmulationModeTest, TheModelFollowsViewEmulationAndCalibration) {
  EXPECT_EQ(SizeIn(ViewMode::EFPV), 0);
  Services::Send(ApplicationStateEvent(ApplicationStates::Calibrated));
  EXPECT_EQ(SizeIn(ViewMode::BigMap), 0.3F);
  // The eye is inside the small model.
  for (const Renderer* renderer : scene.FindWithTag("Drone")->AllInChildren<Renderer>()) {
    EXPECT_FALSE(renderer->IsEnabled());
  }
  EXPECT_EQ(SizeIn(ViewMode::Sky), 15);
  EXPECT_FLOAT_EQ(scene.Find("Bracket ring")->LocalScale().x, 0.825F);
  EXPECT_EQ(SizeIn(ViewMode::Normal), 0);

  ReportVehicle(true);
  EXPECT_EQ(SizeIn(ViewMode::BigMap), 1);
  EXPECT_EQ(SizeIn(ViewMode::Sky), 15);
  EXPECT_EQ(SizeIn(ViewMode::Normal), 1);
  handler.SetEnabled(false);
  EXPECT_EQ(SizeIn(ViewMode::BigMap), 0);
  handler.SetEnabled(true);
  EXPECT_EQ(SizeIn(ViewMode::BigMap), 1);
  // A vehicle reported as not emulated hides the model even in BigMap, where it stood at 0.3
  // before any vehicle was reported.
  ReportVehicle(false);
  EXPECT_EQ(SizeIn(ViewMode::BigMap), 0);
}

TEST_F(EmulationModeTest, TheModelTurnsToTheAttitudeAndReportsItsPositionUntilItGoes) {
  Services::Send(ApplicationStateEvent(ApplicationStates::Calibrated));
  ReportVehicle(true);
  telemetry.Send<DroneAttitude>(Attitude(60, 30, 0));
  RunFor(1s);
  const Object& model = *scene.FindWithTag("Drone");
  EXPECT_THAT(model.Forward(), IsNear(kForward));
  // Until north is known the attitude leaves the model facing forward. Then heading 60 + 30 = 90
  // points along x, and the 30 degree climb gives (cos 30, sin 30, 0).
  Services::Send(TrueNorthDegEvent(30));
  RunFor(2s);
  EXPECT_THAT(model.Forward(), IsNear({0.866F, 0.5F, 0}, 0.01F));

  const auto shown = events.Last<DroneModelPositionEvent>();
  EXPECT_EQ(shown.Position, Vec3(1, 2, 3));
  events.Clear();
  ReportVehicle(false);
  RunFrames(3);
  EXPECT_EQ(events.All<DroneModelPositionEvent>(),
            std::vector{DroneModelPositionEvent(shown.PositionTransformId, false, kZero)});

  // A prefab that builds nothing must add no position event: the one still counted is the farewell
  // from above.
  handler.droneModelPrefab = [](Object&) {};
  ReportVehicle(true);
  RunFrames(3);
  EXPECT_EQ(events.Count<DroneModelPositionEvent>(), 1U);
}

}  // namespace
}  // namespace Corvendale::Testing
