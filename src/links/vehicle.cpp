/*
 * Packs a drone's description into an envelope for the hub; the vehicle type and the emulator flag
 * are fixed, since the description carries neither.
 */
#include "links/vehicle.h"

#include "proto/envelope.pb.h"

namespace Corvendale::Links {

DataEnvelope VehicleDescription::ToEnvelope(std::uint64_t timestamp) const {
  DataEnvelope envelope;
  Wire::Vehicle& vehicle = *envelope.mutable_vehicle();
  vehicle.set_timestamp(timestamp);
  SetId(vehicle, id);
  vehicle.set_name(name);
  vehicle.set_model(model);
  vehicle.set_serial_code(serialCode);
  vehicle.set_vehicle_type(Wire::Vehicle::UNKNOWN);
  vehicle.set_emulator(false);
  return envelope;
}

}  // namespace Corvendale::Links
