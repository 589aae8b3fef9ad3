#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/records/uuid.h"
#include "core/wire/schemas.h"

// What the links share in telling the hub of a drone. Timestamps are Unix milliseconds.
namespace Corvendale::Links {

// The serial code of a drone that reports none.
constexpr std::string_view kStandInSerialCode = "010DEADBEEF";

// A drone as a link announces it.
struct VehicleDescription {
  DataEnvelope ToEnvelope(std::uint64_t timestamp) const;

  Uuid id;
  std::string name;
  std::string model;
  std::string serialCode;
};

// Says of a payload which drone it is about and when: `auto& gimbal = Stamp(envelope.mutable_gimbal(), id, now);`
template <class Payload>
Payload& Stamp(Payload* payload, const Uuid& vehicleId, std::uint64_t timestamp) {
  payload->set_timestamp(timestamp);
  payload->set_vehicle_id_hi(vehicleId.MostSignificantBits);
  payload->set_vehicle_id_lo(vehicleId.LeastSignificantBits);
  return *payload;
}

template <class Payload>
void SetId(Payload& payload, const Uuid& id) {
  payload.set_id_hi(id.MostSignificantBits);
  payload.set_id_lo(id.LeastSignificantBits);
}

constexpr float FractionFromPercent(float percent) { return percent / 100.0F; }

// Whether a controller or a drone is still heard. Ticked once a second, it is lost on the tick after its time-out.
class Liveness {
 public:
  explicit Liveness(int timeoutSeconds) : timeoutSeconds(timeoutSeconds) {}

  bool IsConnected() const { return secondsUntilDeemedLost >= 0; }
  // True if it was not connected before.
  bool Hear() { return std::exchange(secondsUntilDeemedLost, timeoutSeconds) < 0; }
  // True on the tick that loses it.
  bool Tick() { return IsConnected() && --secondsUntilDeemedLost < 0; }

 private:
  int timeoutSeconds;
  int secondsUntilDeemedLost = -1;
};

}  // namespace Corvendale::Links
