#pragma once

#include <cstdint>

#include "core/geo/location.h"
#include "core/records/uuid.h"
#include "services/events/status_events.h"
#include "ui/behaviours/demo_support.h"

// What the demo drone and the debug drones have in common.
namespace Corvendale::Demo {

// The values of one synthetic drone, which takes its name from their object.
using DroneValues = Ui::NewTelemetryEditor;

inline Uuid IdOf(const DroneValues& drone) { return {drone.idHi, drone.idLo}; }
inline void SetAirborne(DroneValues& drone, bool airborne) { drone.isArmed = drone.isFlying = airborne; }
void SetLocation(DroneValues& drone, const Location& location);

// Each hands one envelope to the hub, if that has an editor source. Timestamps are Unix milliseconds.
void SendVehicle(const DroneValues& drone, std::uint64_t timestamp);
void SendVehicleTelemetry(const DroneValues& drone, std::uint64_t timestamp);
void SendRemote(const DroneValues& drone, const Uuid& remoteId, std::uint64_t timestamp);
void SendGimbal(const DroneValues& drone, float pitchDeg, std::uint64_t timestamp);

// Makes the drone's points the current mission, if it has any.
void PublishMission(const DroneValues& drone, const Uuid& missionId, const Uuid& vehicleId);

// Plays the link to a transmitter that is not there.
class DemoTransmitter {
 public:
  // Announces the state unless it is the present one, and tells whether it did.
  bool Report(ConnectionStates next);
  // For when a real transmitter takes over the announcements.
  void DisconnectSilently() { connectionState = ConnectionStates::Disconnected; }

 private:
  ConnectionStates connectionState = ConnectionStates::Disconnected;
};

// Steers an object with the gamepad: the left stick turns and climbs, the right one moves, the trigger hurries.
struct Steering {
  float movementSpeed = 1;  // metres a step, like the next
  float climbSpeed = 1;
  float rotationSpeed = 10;  // degrees a step
  float turbo = 5;

  void Step(Engine::Object& drone) const;
};

// Turns the pose of an object below the world root into a drone's values.
//
// The world origin follows a drone until that reports some speed, so each new origin is answered with a nudge.
class PoseWriter {
 public:
  static constexpr double kNudgeMetresPerSecond = 0.11;

  void SetOrigin(const Location& location);
  // Empty until an origin is known.
  const LocationMercator& Origin() const { return origin; }

  // The velocity is along the world root's axes.
  void Write(const Engine::Object& object, const Engine::Vec3& velocity, DroneValues& drone) const;
  // Call this just before the values are sent: it ends the nudge, and tells whether they carry it.
  bool NoteSample(const DroneValues& drone);

 private:
  LocationMercator origin;
  bool velocityGiven = false;
};

}  // namespace Corvendale::Demo
