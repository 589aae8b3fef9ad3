#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/records/record.h"
#include "core/records/telemetry_enums.h"
#include "core/records/uuid.h"
#include "core/wire/schemas.h"

namespace Corvendale {

// A status message from a drone.
struct SystemStatusEvent {
  SystemStatusEvent() = default;
  SystemStatusEvent(std::uint64_t instant, const Uuid& vehicleId, std::string message, bool isUrgent,
                    SystemStatusWarningLevel warningLevel)
      : Instant(instant),
        VehicleId(vehicleId),
        Message(std::move(message)),
        IsUrgent(isUrgent),
        WarningLevel(warningLevel),
        HasValue(true) {}

  std::uint64_t Instant = 0;  // Unix milliseconds
  Uuid VehicleId;
  std::string Message;
  bool IsUrgent = false;
  SystemStatusWarningLevel WarningLevel = SystemStatusWarningLevel::Unknown;
  bool HasValue = false;

  // The caller decides whether the telemetry carries a status.
  static SystemStatusEvent FromTelemetry(const Wire::VehicleTelemetry& telemetry);
  // Appends the line for the message feed.
  void Build(std::string& builder) const { builder += Message; }

  ORVANE_RECORD(SystemStatusEvent, Instant, VehicleId, Message, IsUrgent, WarningLevel, HasValue);
  ORVANE_FIXED_TEXT("Corvendale.Std.Data.SystemStatusEvent");
};

using SystemStatus = SystemStatusEvent;

// One aircraft that the traffic service reports.
struct SafeSkyTrafficEvent {
  SafeSkyTrafficEvent() = default;
  SafeSkyTrafficEvent(std::uint64_t instant, std::string id, float headingDeg, int altitude, double latitude,
                      double longitude, std::string status, int groundSpeed, AdsbWarningLevel warningLevel,
                      AdsbRelativeDirection relativeDirection)
      : Instant(instant),
        Id(std::move(id)),
        HeadingDeg(headingDeg),
        Altitude(altitude),
        Latitude(latitude),
        Longitude(longitude),
        Status(std::move(status)),
        GroundSpeed(groundSpeed),
        WarningLevel(warningLevel),
        RelativeDirection(relativeDirection),
        HasValue(true) {}

  std::uint64_t Instant = 0;  // of its last report, in Unix milliseconds
  std::string Id;
  float HeadingDeg = 0;
  int Altitude = 0;  // metres above the ground under the drone
  double Latitude = 0;
  double Longitude = 0;
  std::string Status;
  int GroundSpeed = 0;  // as the service reports it
  AdsbWarningLevel WarningLevel = AdsbWarningLevel::Unknown;
  AdsbRelativeDirection RelativeDirection = AdsbRelativeDirection::Unknown;  // seen from the drone
  bool HasValue = false;

  // One line of a traffic recording, without its line feed.
  std::string ToJson() const;
  // Names match in any letter case; a missing or null member gives zero. Throws std::exception on anything malformed.
  static SafeSkyTrafficEvent FromJson(std::string_view line);

  ORVANE_RECORD(SafeSkyTrafficEvent, Instant, Id, HeadingDeg, Altitude, Latitude, Longitude, Status, GroundSpeed,
                WarningLevel, RelativeDirection, HasValue);
  ORVANE_LABELS("Instant", Instant, "Id", Id, "Latitude", Latitude, "Longitude", Longitude, "Altitude", Altitude);
};

}  // namespace Corvendale
