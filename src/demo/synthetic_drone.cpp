/*
 * Turns the values of a synthetic drone into envelopes for the hub, and supplies what changes
 * those values: gamepad steering, a pose converter and a simulated transmitter link. A send
 * function takes the reused envelope of its kind, fills it and passes it to Send, which drops it
 * when no editor source is registered. A PoseWriter needs SetOrigin first, then Write and
 * NoteSample in that order for a sample, so that the nudge lasts until a sample has carried it.
 */
#include "demo/synthetic_drone.h"

#include "engine/input/input.h"
#include "links/editor_source.h"
#include "proto/envelope.pb.h"
#include "services/services.h"
#include "telemetry/providers/mission_provider.h"

namespace Corvendale::Demo {

using namespace Engine;

namespace {

// The envelope is reused, so a receiver that kept a reference to it would see it change with the
// next report of that kind.
void Send(const DataEnvelope& envelope) {
  if (const auto source = Services::TryGet<Links::TelemetrySourceEditor>()) source->NextDataEnvelope(envelope);
}

// An envelope that holds only an empty payload of one kind. Each kind keeps its envelope, which is emptied and filled
// again for the next report, so that a steady stream of reports allocates nothing. Main thread.
template <auto payloadOf>
DataEnvelope& Emptied() {
  // One per instantiation, so an envelope never mixes two kinds. Calling the mutable accessor also
  // marks the payload as present, even while it is empty.
  static DataEnvelope envelope;
  (envelope.*payloadOf)()->Clear();
  return envelope;
}

// Stamps a payload with the same two id halves that SendVehicle reports, which is how a receiver
// can match it to its vehicle.
template <class Payload>
Payload& OfVehicle(Payload& payload, const DroneValues& drone, std::uint64_t timestamp) {
  payload.set_timestamp(timestamp);
  payload.set_vehicle_id_lo(drone.idLo);
  payload.set_vehicle_id_hi(drone.idHi);
  return payload;
}

void Announce(std::string message, WarningType level) {
  Services::Send(StatusMessageEvent(StatusMessageID::Controller, std::move(message), static_cast<int>(level)));
}

}  // namespace

void SetLocation(DroneValues& drone, const Location& location) {
  drone.latitude = location.Latitude;
  drone.longitude = location.Longitude;
}

void SendVehicle(const DroneValues& drone, std::uint64_t timestamp) {
  DataEnvelope& envelope = Emptied<&DataEnvelope::mutable_vehicle>();
  auto& vehicle = *envelope.mutable_vehicle();
  vehicle.set_timestamp(timestamp);
  vehicle.set_id_lo(drone.idLo);
  vehicle.set_id_hi(drone.idHi);
  // Read anew for each report, so renaming the object renames the drone with the next one.
  vehicle.set_name(drone.Owner().Name());
  Send(envelope);
}

// The values are copied one by one, so a new one in DroneValues reaches the hub only if it gets a
// line here.
void SendVehicleTelemetry(const DroneValues& drone, std::uint64_t timestamp) {
  DataEnvelope& envelope = Emptied<&DataEnvelope::mutable_vehicle_telemetry>();
  auto& telemetry = OfVehicle(*envelope.mutable_vehicle_telemetry(), drone, timestamp);
  telemetry.set_heading_deg(drone.heading);
  telemetry.set_latitude(drone.latitude);
  telemetry.set_longitude(drone.longitude);
  telemetry.set_home_latitude(drone.homeLatitude);
  telemetry.set_home_longitude(drone.homeLongitude);
  telemetry.set_altitude_agl(drone.altitudeAgl);
  telemetry.set_ultrasonic_height(drone.ultrasonicHeight);
  telemetry.set_battery_level(drone.batteryLevel);
  telemetry.set_remaining_flight_time_seconds(drone.remainingFlightTimeSeconds);
  telemetry.set_battery_needed_to_go_home_percentage(drone.batteryNeededToGoHomePercentage);
  telemetry.set_battery_needed_to_land_from_current_height_percentage(
      drone.batteryNeededToLandFromCurrentHeightPercentage);
  telemetry.set_max_radius_aircraft_can_fly_and_go_home_meters(drone.maxRadiusAircraftCanFlyAndGoHomeMeters);
  telemetry.set_uplink_signal_quality(drone.uplinkSignalQuality);
  telemetry.set_downlink_signal_quality(drone.downlinkSignalQuality);
  telemetry.set_gnss_signal_quality(drone.gnssSignalQuality);
  telemetry.set_satellite_count(drone.satelliteCount);
  telemetry.set_is_rtk_being_used(drone.isRtkBeingUsed);
  telemetry.set_is_armed(drone.isArmed);
  telemetry.set_is_flying(drone.isFlying);
  telemetry.set_is_going_home(drone.isGoingHome);
  telemetry.set_is_home_location_set(drone.isHomeLocationSet);
  telemetry.set_velocity_x(drone.velocityX);
  telemetry.set_velocity_y(drone.velocityY);
  telemetry.set_velocity_z(drone.velocityZ);
  Send(envelope);
}

void SendRemote(const DroneValues& drone, const Uuid& remoteId, std::uint64_t timestamp) {
  DataEnvelope& envelope = Emptied<&DataEnvelope::mutable_remote_controller>();
  auto& remote = *envelope.mutable_remote_controller();
  remote.set_timestamp(timestamp);
  // A zero upper half stays unset, since Emptied has cleared what an earlier report put there. An
  // id with the halves 0 and 1 goes out with id_lo alone.
  if (remoteId.MostSignificantBits != 0) remote.set_id_hi(remoteId.MostSignificantBits);
  remote.set_id_lo(remoteId.LeastSignificantBits);
  remote.set_latitude(drone.rcLatitude);
  remote.set_longitude(drone.rcLongitude);
  Send(envelope);
}

void SendGimbal(const DroneValues& drone, float pitchDeg, std::uint64_t timestamp) {
  DataEnvelope& envelope = Emptied<&DataEnvelope::mutable_gimbal>();
  auto& gimbal = OfVehicle(*envelope.mutable_gimbal(), drone, timestamp);
  // The gimbal turns with the airframe and stays level; pitch is its one independent angle.
  gimbal.set_heading_deg(drone.heading);
  gimbal.set_pitch_deg(pitchDeg);
  gimbal.set_roll_deg(0);
  Send(envelope);
}

void PublishMission(const DroneValues& drone, const Uuid& missionId, const Uuid& vehicleId) {
  // Without points the current mission stays in place and is not replaced by an empty one.
  if (drone.missionPoints.empty()) return;
  Mission mission{
      .MissionId = missionId, .Name = "Test mission", .VehicleId = vehicleId, .State = MissionState::Planning};
  for (const auto& point : drone.missionPoints) mission.Waypoints.push_back(point.AsLocationAlt());
  Services::Get<Telemetry::IMissionProvider>().SetCurrentMission(std::move(mission));
}

bool DemoTransmitter::Report(ConnectionStates next) {
  // Stores the new state before anything is sent, so a listener that reports the same state again
  // gets false. The first report of Disconnected also sends nothing, as that is the initial state.
  if (std::exchange(connectionState, next) == next) return false;
  Services::Send(TransmitterConnectionStateEvent(next));
  if (next == ConnectionStates::Disconnected) Announce("CAUTION! Transmitter connection lost!", WarningType::High);
  if (next == ConnectionStates::Connected) Announce("Transmitter connected successfully", WarningType::Low);
  return true;
}

// The speeds apply per call and no frame time enters, so the pace of the calls sets the real
// speed.
void Steering::Step(Object& drone) const {
  const auto axis = [](Axis which) { return Input::Current().AxisValue(which); };
  // A released trigger gives 1; with a turbo of 5, a reading of 1 gives 6. Turning is not hurried.
  const float factor = axis(Axis::RightTrigger) * turbo + 1;
  // Multiplying on the right turns about the drone's own up axis. Normalising keeps rounding
  // errors from piling up over many steps.
  drone.SetLocalRotation(glm::normalize(drone.LocalRotation() * Euler(0, axis(Axis::LeftStickX) * rotationSpeed, 0)));
  const Vec3 step{axis(Axis::RightStickX) * movementSpeed, -axis(Axis::LeftStickY) * climbSpeed,
                  -axis(Axis::RightStickY) * movementSpeed};
  // Uses the rotation just set, so the move follows the new heading.
  drone.SetLocalPosition(drone.LocalPosition() + drone.LocalRotation() * step * factor);
}

void PoseWriter::SetOrigin(const Location& location) {
  origin = location.ToMercator();
  // The new origin needs a nudge of its own, so the next Write puts it in again.
  velocityGiven = false;
}

void PoseWriter::Write(const Object& object, const Vec3& velocity, DroneValues& drone) const {
  const Vec3& position = object.LocalPosition();
  SetLocation(drone, LocationCartesian(position.x, position.z, origin).ToLocation());
  drone.altitudeAgl = drone.ultrasonicHeight = position.y;
  drone.heading = EulerAngles(object.LocalRotation()).y;
  // Until NoteSample has seen the nudge, it replaces the real speed along z, even for a moving
  // drone. The other two components stay real.
  drone.velocityX = velocityGiven ? velocity.z : kNudgeMetresPerSecond;
  drone.velocityY = velocity.x;
  // Positive downwards: a climb of 2 becomes -2.
  drone.velocityZ = 0 - velocity.y;  // never minus zero, which would be printed so
}

bool PoseWriter::NoteSample(const DroneValues& drone) {
  const bool carriesNudge = drone.velocityX == kNudgeMetresPerSecond;
  // Once set, the flag stays until SetOrigin, so later samples with real speeds do not bring the
  // nudge back. If the values were written before the origin changed and carry no nudge, it stays
  // pending for the next Write.
  velocityGiven |= carriesNudge;
  return carriesNudge;
}

}  // namespace Corvendale::Demo
