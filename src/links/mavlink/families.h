#pragma once

#include <cstdint>
#include <string_view>

namespace Corvendale::Links {

// Everything in which the MAVLink drone families differ.
struct MavlinkFamily {
  std::string_view logCategory;
  std::uint16_t localPort;
  std::string_view droneSeed;
  std::string_view missionSeed;
  std::string_view name;
  std::string_view model;

  bool reportsVideoHost = false;
  bool requestsCameraMessages = false;
  bool readsCameraMessages = false;
  bool velocityOnlyInFlight = false;
  bool batteryFromVoltage = false;  // otherwise from the autopilot's own estimate
  bool logsStreamRequests = false;
  bool logsIdentity = false;
  bool logsBatteryInfo = true;
  bool logsMissionItemKind = false;
  bool warnsOfOtherSystems = false;
};

inline constexpr MavlinkFamily kNordicDrones{
    .logCategory = "TelemetrySourceNordicDrones",
    .localPort = 15550,
    .droneSeed = "NordicDronesSkyDrone7",
    .missionSeed = "NordicDronesMission",
    .name = "Nordic Drones",
    .model = "SkyDrone7",
    .batteryFromVoltage = true,
    .logsIdentity = true,
    .warnsOfOtherSystems = true,
};

inline constexpr MavlinkFamily kDroneLab{
    .logCategory = "TelemetrySourceDroneLab",
    .localPort = 15551,
    .droneSeed = "DroneLabSkyQube",
    .missionSeed = "DroneLabMission",
    .name = "DroneLab",
    .model = "SkyQube",
    .reportsVideoHost = true,
    .requestsCameraMessages = true,
    .readsCameraMessages = true,
    .velocityOnlyInFlight = true,
    .batteryFromVoltage = true,
    .logsStreamRequests = true,
};

inline constexpr MavlinkFamily kDeltaQuad{
    .logCategory = "TelemetrySourceDeltaQuad",
    .localPort = 15552,
    .droneSeed = "DeltaQuadEvo",
    .missionSeed = "DeltaQuadMission",
    .name = "DeltaQuad",
    .model = "Evo",
    .reportsVideoHost = true,
    .readsCameraMessages = true,
    .velocityOnlyInFlight = true,
    .logsStreamRequests = true,
    .logsMissionItemKind = true,
};

inline constexpr MavlinkFamily kXBlade{
    .logCategory = "TelemetrySourceXBlade",
    .localPort = 15553,
    .droneSeed = "AuterionSkyNode",
    .missionSeed = "NordicDronesMission",
    .name = "Auterion",
    .model = "Skynode",
    .batteryFromVoltage = true,
    .logsIdentity = true,
    .logsBatteryInfo = false,
};

inline constexpr MavlinkFamily kHerelink{
    .logCategory = "TelemetrySourceHerelink",
    .localPort = 15554,
    .droneSeed = "HerelinkDrone",
    .missionSeed = "HerelinkMission",
    .name = "Herelink",
    .model = "Drone",
    .reportsVideoHost = true,
    .readsCameraMessages = true,
    .velocityOnlyInFlight = true,
    .logsStreamRequests = true,
    .logsMissionItemKind = true,
};

}  // namespace Corvendale::Links
