/*
 * Checks that the debug clients copy telemetry state into plain fields, or hide their object, when
 * run against real providers.
 */
#include "app/debug_clients.h"

#include "telemetry/providers/mission_provider.h"
#include "telemetry/telemetry_service.h"
#include "tests/services/support/services_test.h"

namespace Corvendale::App {
namespace {

using DebugClientsTest = Testing::ServicesTest;

TEST_F(DebugClientsTest, MissionClientMirrorsTheCurrentMission) {
  const auto hub = std::make_shared<Telemetry::TelemetryService>();
  const auto missions = std::make_shared<Telemetry::MissionProvider>(*hub);
  services->Add(hub);
  services->Add<Telemetry::IMissionProvider>(missions);
  missions->SetCurrentMission({.Name = "Survey", .Waypoints = {{{60, 25}, 40}}, .State = MissionState::ReadyToRun});

  // Added after the services are registered and the mission is set, so its first frames find both.
  const auto& client = AddObject().Add<MissionClient>();
  RunFrames();
  EXPECT_EQ(client.missionState, "ReadyToRun");
  EXPECT_EQ(client.waypointCount, 1);

  // No frame runs before the checks, so the change must arrive at once.
  missions->SetCurrentMission({.Name = "Empty"});
  EXPECT_EQ(client.missionName, "Empty");
  EXPECT_EQ(client.waypointCount, 0);
  // An empty mission has no first waypoint, so the altitude of the previous one stays.
  EXPECT_EQ(client.firstWaypointAlt, 40);
}

TEST_F(DebugClientsTest, TelemetryClientHidesItsObject) {
  const auto& client = AddObject().Add<TelemetryClient>();
  RunFrames();
  EXPECT_FALSE(client.Owner().IsActiveSelf());
}

}  // namespace
}  // namespace Corvendale::App
